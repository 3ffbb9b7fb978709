// The annotated EEPROM dump: lines made from a byte image built by hand here, the firmware's
// naming of bytes 8 to 10, the uncovered addresses, and a save that fails without touching the
// file it would replace.

#include "core/EepromDump.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "link/LinkErrors.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"

#include "sim/SimBus.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Image = std::array<uint8_t, 256>;

// Every byte holds its own address, so an uncovered address shows its number as its value and a
// word at a shows a + 256 * (a + 1); a few locations get values of their own below.
Image HandImage() {
    Image b{};
    for (int a = 0; a < 256; ++a)
        b[static_cast<size_t>(a)] = static_cast<uint8_t>(a);
    // Serial number 123456 (0x0001E240) with the top bit of its fourth byte set: dropped.
    b[1] = 0x40;
    b[2] = 0xE2;
    b[3] = 0x01;
    b[4] = 0x80;
    b[5] = 0xAF; // range calibration -81 ...
    b[6] = 0xFF;
    b[7] = 0xF2;  // ... and temperature calibration -14, stored as two's complement
    b[22] = 0xC9; // CalVal10V 3785
    b[23] = 0x0E;
    b[28] = 0xC2; // long-ping lock-out 450
    b[29] = 0x01;
    b[40] = 7;
    const QByteArray description = "Tank 3 north";
    for (int i = 0; i < 32; ++i)
        b[static_cast<size_t>(41 + i)] =
            static_cast<uint8_t>(i < description.size() ? description[i] : ' ');
    b[100] = 0x90; // ping interval 250000 (0x0003D090)
    b[101] = 0xD0;
    b[102] = 0x03;
    b[103] = 0x00;
    return b;
}

// The lines before the "Address_" lines, in dump order, for firmware 60 and later.
const QStringList kLabelLines = {
    "FirmwareVariable_(EEPROM Address(es)) Value",
    "SerNum(1-4) 123456",
    "RangeCal(5-6) 65455",
    "TemperatureCal(7) 242",
    "ExtraCaptureEnableTime1(8) 8",
    "ExtraCaptureEnableTime2(9) 9",
    "ExtraCaptureEnableTime3(10) 10",
    "SpThresh1(11) 11",
    "SpThresh2(12) 12",
    "SpThresh3(13) 13",
    "SpThresh4(14) 14",
    "SpThresh2Time(15-16) 4111",
    "SpThresh3Time(17-18) 4625",
    "SpThresh4Time(19-20) 5139",
    "EnableErrors(21) 21",
    "CalVal10V(22-23) 3785",
    "SelfHeatAdjDisabled(24) 24",
    "Long Ping Lockout(28-29) 450",
    "Thresh1(30) 30",
    "Thresh2(31) 31",
    "Thresh3(32) 32",
    "Thresh4(33) 33",
    "Thresh2Time(34-35) 8994",
    "Thresh3Time(36-37) 9508",
    "Thresh4Time(38-39) 10022",
    "IDTag(40) 7",
    "UserDescrip(41-72) \"Tank 3 north\"",
    "(Linear)Range1(73-74) 19017",
    "(Linear)Range2(75-76) 19531",
    "(Linear)mV_or_uA1(77-78) 20045",
    "(Linear)mV_or_uA2(79-80) 20559",
    "CloseSetpointDist(81-82) 21073",
    "FarSetpointDist(83-84) 21587",
    "SwitchMode(85) 85",
    "LostEchomV_or_uA(86-87) 22358",
    "DigOut(88) 88",
    "Hysteresis(90) 90",
    "AverageLen(91) 91",
    "BoxcarAvg(92) 92",
    "NoEchoTimeout(93) 93",
    "SoftwareTriggerMode(94) 94",
    "ManualTemperatureCompensation(95) 95",
    "ManualTemperature(96) 96",
    "UserSpecMaxRange(98-99) 25442",
    "PingInterval(100-103) 250000",
    "Errors(104) 104",
    "EnhancedCloseTargetCheck(105) 105",
    "AbsoluteTargetStrength(106) 106",
    "LockoutEnableTemperature(107) 107",
    "AlternateCrossovers(108) 108",
    "CommNoiseTestDelay(109) 109",
    "ManufacturingNumber(110-113) 1903193966",
    "CommNoiseWaitMsec(114-115) 29554",
    "CommNoiseWait10Usec(116) 116",
};

TEST(EepromDumpLines, EveryLabelInOrderWithItsValueThenTheUncoveredAddresses) {
    const QStringList lines = EepromDumpLines({HandImage(), 72});
    ASSERT_GT(lines.size(), kLabelLines.size());
    EXPECT_EQ(lines.mid(0, kLabelLines.size()), kLabelLines);

    const QStringList rest = lines.mid(kLabelLines.size());
    // Not covered by any label: 0, 25 to 27, 89, 97 and 117 to 255.
    QStringList expected;
    for (int a = 0; a < 256; ++a)
        if (a == 0 || (a >= 25 && a <= 27) || a == 89 || a == 97 || a >= 117)
            expected << QStringLiteral("Address_%1 %1").arg(a);
    EXPECT_EQ(expected.size(), 145);
    EXPECT_EQ(rest, expected);
    for (const char* line : {"Address_0 0", "Address_25 25", "Address_26 26", "Address_89 89",
                             "Address_97 97", "Address_117 117", "Address_255 255"})
        EXPECT_TRUE(rest.contains(QLatin1String(line))) << line;
    for (const char* covered :
         {"Address_1 ", "Address_24 ", "Address_28 ", "Address_90 ", "Address_98 ", "Address_116 "})
        EXPECT_TRUE(rest.filter(QLatin1String(covered)).isEmpty()) << covered;
}

TEST(EepromDumpLines, FirmwareDecidesHowBytes8To10AreNamed) {
    struct Case {
        int32_t firmware;
        const char* name;
        const char* other;
    } cases[] = {
        {59, "LockoutSpTemp", "ExtraCaptureEnableTime"},
        {60, "ExtraCaptureEnableTime", "LockoutSpTemp"},
        {72, "ExtraCaptureEnableTime", "LockoutSpTemp"},
        {0, "LockoutSpTemp", "ExtraCaptureEnableTime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        const QStringList lines = EepromDumpLines({HandImage(), c.firmware});
        // Right after the temperature calibration, where the table puts them.
        EXPECT_EQ(lines.at(4), QStringLiteral("%1%2(8) 8").arg(QLatin1String(c.name)).arg(1));
        EXPECT_EQ(lines.at(5), QStringLiteral("%1%2(9) 9").arg(QLatin1String(c.name)).arg(2));
        EXPECT_EQ(lines.at(6), QStringLiteral("%1%2(10) 10").arg(QLatin1String(c.name)).arg(3));
        EXPECT_TRUE(lines.filter(QLatin1String(c.other)).isEmpty());
        EXPECT_EQ(lines.size(), 1 + 53 + 145);
    }
}

TEST(EepromDumpLines, DescriptionIsQuotedTextWithoutTrailingBlanks) {
    struct Case {
        const char* what;
        QByteArray bytes; // the first bytes; the rest of the 32 are blanks
        QString shown;
    } cases[] = {
        {"text", "Tank 3 north", "\"Tank 3 north\""},
        {"all blanks", "", "\"\""},
        {"inner blanks kept", " a  b", "\" a  b\""},
        {"bytes above 127 as their Latin-1 characters", "Caf\xE9\xFF",
         QStringLiteral("\"Caf\u00E9\u00FF\"")},
        // A line break among the bytes would split the dump's line.
        {"control characters", QByteArray("a\nb\rc\0d", 7), "\"a?b?c?d\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image b = HandImage();
        for (int i = 0; i < 32; ++i)
            b[static_cast<size_t>(41 + i)] =
                static_cast<uint8_t>(i < c.bytes.size() ? c.bytes[i] : ' ');
        const QStringList lines = EepromDumpLines({b, 72});
        EXPECT_EQ(lines.at(26), QStringLiteral("UserDescrip(41-72) ") + c.shown);
    }
}

TEST(FourBytesToLong, HighWordLosesItsTopBit) {
    EXPECT_EQ(FourBytesToLong(0, 0), 0);
    EXPECT_EQ(FourBytesToLong(57920, 1), 123456);
    EXPECT_EQ(FourBytesToLong(57920, 32769), 123456);
    EXPECT_EQ(FourBytesToLong(65535, 65535), 2147483647);
    EXPECT_EQ(FourBytesToLong(65535, 32767), 2147483647);
    EXPECT_EQ(FourBytesToLong(0, 32768), 0);
}

class EepromDumpSave : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void Put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
};

TEST_F(EepromDumpSave, WritesCrLfLinesAndReplacesAnOlderFile) {
    const QString path = Path("dump.txt");
    Put(path, QByteArray(20000, 'x')); // longer than the dump: nothing of it may remain
    const QStringList lines = EepromDumpLines({HandImage(), 72});
    QString error;
    ASSERT_TRUE(SaveEepromDump(path, lines, &error)) << error.toStdString();
    const QByteArray expected = lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    EXPECT_EQ(Bytes(path), expected);
}

TEST_F(EepromDumpSave, AFolderThatIsNotThereIsAFailureWithAReason) {
    const QString path = Path("missing/dump.txt");
    QString error;
    EXPECT_FALSE(SaveEepromDump(path, EepromDumpLines({HandImage(), 72}), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(EepromDumpSave, AWriteCutShortLeavesTheOldFileByteForByte) {
    const QString path = Path("dump.txt");
    const QByteArray old = "FirmwareVariable_(EEPROM Address(es)) Value\r\nSerNum(1-4) 1\r\n";
    Put(path, old);
    bool savedOk = true;
    QString error;
    {
        // The disk takes 1 kB at most: the dump (about 4 kB) cannot be written whole.
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.Set());
        savedOk = SaveEepromDump(path, EepromDumpLines({HandImage(), 72}), &error);
    }
    EXPECT_FALSE(savedOk);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Bytes(path), old);
    // No half-written temporary file is left beside it either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("dump.txt")});
}

// The whole image comes from the sensor before anything is made of it; a sensor that stops
// answering part-way is the caller's error, not a dump of half old, half new bytes.
TEST(ReadEepromDump, ReadsTheWholeImageAndTheFirmwareOrPassesTheLinkErrorOn) {
    QTemporaryDir dir;
    kestasim::SimOptions o;
    o.fast = true;
    o.scenario = QStringLiteral("demo");
    kestasim::SimBus bus(o);
    QString error;
    ASSERT_TRUE(bus.Start(&error)) << error.toStdString();
    qputenv("KESTA_PORT_51", bus.DevicePath().toLocal8Bit());
    SensorCommunication link;
    link.SetPortNumber(51);
    link.OpenCommPort();
    RecordingPrompter prompter;
    ScopedPrompter scope(prompter);
    Sensor sensor(link, 3); // the demo's firmware-52 sensor

    bus.SetEepromByte(3, 255, 0x5A);
    const EepromDumpData data = ReadEepromDump(sensor);
    const std::array<uint8_t, 256> held = bus.Eeprom(3);
    EXPECT_EQ(data.bytes, held);
    EXPECT_EQ(data.fwVersion, 52);

    ASSERT_FALSE(bus.Control(QStringLiteral("fault 3 silent")).startsWith(QLatin1String("error")));
    try {
        ReadEepromDump(sensor);
        FAIL() << "a silent sensor gave a dump";
    } catch (const KestaError& e) {
        EXPECT_TRUE(LinkErrors::IsLinkError(e.Number())) << e.Description().toStdString();
    }
}

} // namespace
