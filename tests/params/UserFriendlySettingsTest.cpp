/*
 * Tests UserFriendlySettingsLines, which turns a 256-byte image plus a sensor code, firmware
 * number, model frequency and output type into "label = value notes" text lines, and
 * WriteUserFriendlySettingsFile, which saves those lines. Sample fills chosen offsets so that
 * signed, unsigned and flag-bit decoding can each be checked, and LineFor picks one labelled line
 * out of the result. The cases fix which unit notes follow the model frequency and output type,
 * how bytes 8 to 10 are labelled for given sensor codes and firmware numbers, and that the output
 * ends with a dump of all 256 bytes.
 */
#include "params/UserFriendlySettings.h"

#include "base/FixedFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using Image = std::array<uint8_t, 256>;

// The parameter line for a label: "label = ..." (the first one; labels are unique).
QString LineFor(const QStringList& lines, const QString& label) {
    for (const QString& l : lines)
        if (l.startsWith(label + QStringLiteral(" = ")))
            return l;
    // An empty string means that no line has the label; the check for a ninth correction relies on
    // this.
    return QString();
}

Image Sample() {
    Image im{};
    // Serial number 67305985 with the flag bit set in its last byte.
    im[1] = 0x01, im[2] = 0x02, im[3] = 0x03, im[4] = 0x84;
    im[5] = 0xFE, im[6] = 0xFF;                                     // range cal -2
    im[7] = 0x80;                                                   // temperature cal -128
    im[73] = 0xFE, im[74] = 0xFF;                                   // range 1 is unsigned: 65534
    im[100] = 0xFF, im[101] = 0xFF, im[102] = 0xFF, im[103] = 0xFF; // no flag bit here
    im[110] = 0x01, im[113] = 0x80; // nor in the manufacturing number
    // Part number 730862623 = 0x2B90141F, flag bit set.
    im[200] = 0x1F, im[201] = 0x14, im[202] = 0x90, im[203] = 0x2B | 0x80;
    // Bytes from offset 204 on are signed one-byte corrections: 0xFF reads as -1, 0x7F as 127 and
    // 0x80 as -128.
    im[204] = 0xFF, im[205] = 0x7F, im[206] = 0x80;
    const char* text = "Tank 3";
    // Offsets 41 to 72 hold the 32-character description, padded here with spaces, and the
    // expected line keeps that padding.
    for (int i = 0; i < 32; ++i)
        im[41 + i] = i < 6 ? static_cast<uint8_t>(text[i]) : ' ';
    return im;
}

TEST(UserFriendlySettings, ValuesSignsAndTopBits) {
    // Sensor code 102, firmware 60, model frequency 150 and voltage output; the frequency of 150
    // selects the 400 ns unit note.
    const QStringList lines = UserFriendlySettingsLines(Sample(), 102, 60, 150, false);
    struct Case {
        const char* label;
        const char* line;
    } cases[] = {
        {"Serial Number", "Serial Number = 67305985 "},
        {"Range Cal", "Range Cal = -2 (400 NanoSecond Units)"},
        {"Temperature Cal", "Temperature Cal = -128 (Firmware units)"},
        {"Range 1", "Range 1 = 65534 (1/128\" Units)"},
        {"Ping Interval", "Ping Interval = 4294967295 (400 NanoSecond Units)"},
        {"Manufacturing Number", "Manufacturing Number = 2147483649 "},
        {"Part Number", "Part Number = 730862-623"},
        {"SelfHeatingCorrections(0)", "SelfHeatingCorrections(0) = -1 Temperature A2D Units"},
        {"SelfHeatingCorrections(1)", "SelfHeatingCorrections(1) = 127 Temperature A2D Units"},
        {"SelfHeatingCorrections(2)", "SelfHeatingCorrections(2) = -128 Temperature A2D Units"},
        {"SelfHeatingCorrections(7)", "SelfHeatingCorrections(7) = 0 Temperature A2D Units"},
        {"User Description", "User Description = Tank 3                           "},
        {"4\" Minimum Enabled", "4\" Minimum Enabled = 0 "},
        {"Alternate Crossovers", "Alternate Crossovers = 0 (2 for 60\")"},
        {"Preset Temperature", "Preset Temperature = 0 deg C is  -50+135*This/276.21"},
        {"User Specified Maximium Range", "User Specified Maximium Range = 0 (1/128\" Units)"},
        {"Digital Outputs:", "Digital Outputs: = 0 bits4-0: close, no change, mid, far, no echo"},
    };
    // The serial and part numbers lose their top flag bit. The ping interval at offsets 100 to 103
    // reads as unsigned 4294967295. The manufacturing number keeps its top bit, giving 0x80000001
    // = 2147483649.
    for (const Case& c : cases)
        EXPECT_EQ(LineFor(lines, QString::fromLatin1(c.label)), QString::fromLatin1(c.line))
            << c.label;
    // Only eight corrections are listed, so index 8 has no line.
    EXPECT_EQ(LineFor(lines, "SelfHeatingCorrections(8)"), QString());
}

TEST(UserFriendlySettings, UnavailablePartNumberIsMarkedInvalid) {
    struct Case {
        uint8_t top;
        const char* line;
    } cases[] = {
        {0x7F, "Part Number = Unavailable (invalid)"},
        {0xFF, "Part Number = Unavailable (invalid)"},
        {0x00, "Part Number = 16777-215"}, // 0x00FFFFFF
    };
    for (const Case& c : cases) {
        Image im{};
        // The low three bytes are all ones. With the flag bit removed, a top byte of 0x7F or 0xFF
        // both give 0x7FFFFFFF, which is shown as unavailable, while 0x00 gives 16777215, printed
        // with a hyphen before its last three digits.
        im[200] = im[201] = im[202] = 0xFF;
        im[203] = c.top;
        const QStringList lines = UserFriendlySettingsLines(im, 100, 5, 210, false);
        EXPECT_EQ(LineFor(lines, "Part Number"), QLatin1String(c.line)) << int(c.top);
    }
}

TEST(UserFriendlySettings, UnitNotesFollowTheModel) {
    struct Case {
        int modelFreq;
        bool currentOutput;
        const char* t1;
        const char* output;
    } cases[] = {
        {210, false, "(200 NanoSecond Units)", "millivolts"},
        {150, true, "(400 NanoSecond Units)", "microamps"},
        {95, false, "(800 NanoSecond Units)", "millivolts"},
        {0, true, "(800 NanoSecond Units)", "microamps"},
    };
    for (const Case& c : cases) {
        // An all-zero image leaves only the unit notes to differ: frequency 210 gives 200 ns, 150
        // gives 400 ns, and 95 or 0 gives 800 ns, while currentOutput switches the output lines
        // from millivolts to microamps.
        const QStringList lines =
            UserFriendlySettingsLines(Image{}, 142, 60, c.modelFreq, c.currentOutput);
        for (const char* label : {"Range Cal", "Short Ping Threshold 2 Time", "Long Ping Lockout",
                                  "Long Ping Threshold 4 Time", "Ping Interval"})
            EXPECT_EQ(LineFor(lines, label), QLatin1String(label) + " = 0 " + c.t1) << label;
        for (const char* label : {"Range 1 Output", "Range 2 Output", "Lost Echo Output"})
            EXPECT_EQ(LineFor(lines, label), QLatin1String(label) + " = 0 " + c.output) << label;
    }
}

TEST(UserFriendlySettings, BytesEightToTenByFirmware) {
    struct Case {
        int sensorCode;
        int firmware;
        bool blanking;
    } cases[] = {
        {100, 60, true},  {102, 17, true},  {102, 18, true},  {102, 20, true},
        {102, 19, false}, {102, 16, false}, {101, 59, false}, {142, 4, false},
    };
    // The cases fix which combinations label bytes 8 to 10 as short-ping lockouts: code 100 with
    // firmware 60, and code 102 with firmware 17, 18 or 20, but not code 102 with firmware 16 or
    // 19.
    for (const Case& c : cases) {
        Image im{};
        // Distinct values 7, 8 and 9 show that byte 8 + i is printed under index i + 1.
        im[8] = 7, im[9] = 8, im[10] = 9;
        const QStringList lines =
            UserFriendlySettingsLines(im, c.sensorCode, c.firmware, 95, false);
        for (int i = 0; i < 3; ++i) {
            const QString n = QString::number(i + 1);
            const QString v = QString::number(7 + i);
            const QString expected =
                c.blanking ? "Short Ping Lockout " + n + " = " + v + " (10 uSec units)"
                           : "Extra Capture Enable Time " + n + " = " + v + " (1.8 uSec units)";
            EXPECT_TRUE(lines.contains(expected))
                << expected.toStdString() << " code " << c.sensorCode << " fw " << c.firmware;
        }
    }
}

TEST(UserFriendlySettings, EndsWithEveryImageByte) {
    Image im{};
    // Each byte holds 255 minus its offset, so every dump line has its own value and a shift of
    // one position would be caught.
    for (int a = 0; a < 256; ++a)
        im[a] = static_cast<uint8_t>(255 - a);
    const QStringList lines = UserFriendlySettingsLines(im, 101, 60, 95, false);
    ASSERT_GT(lines.size(), 256);
    // The final 256 lines are the dump, in offset order.
    const QStringList tail = lines.mid(lines.size() - 256);
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(tail[a], QStringLiteral("EEPROM [%1] = %2").arg(a).arg(255 - a));
    // Before the dump: the parameter lines, the last being the eighth correction.
    EXPECT_TRUE(lines[lines.size() - 257].startsWith("SelfHeatingCorrections(7) = "));
    // Bytes 1 to 4 here are 0xFE, 0xFD, 0xFC and 0xFB, so the serial-number decoding is checked on
    // a second image.
    EXPECT_EQ(lines.first(), "Serial Number = 2080177662 "); // 0x7BFCFDFE: flag of 0xFB dropped
}

TEST(UserFriendlySettings, WriterCreatesTheFolderAndReplacesTheFile) {
    const QString ondo = FixedFolders::Ondo();
    ASSERT_TRUE(QDir::fromNativeSeparators(ondo).startsWith(TestEnvironment::Root()))
        << "the test must not touch a real Ondo folder";
    // The folder is removed first, so a successful write shows that the writer creates it.
    QDir(ondo).removeRecursively();

    const QStringList first = UserFriendlySettingsLines(Sample(), 102, 60, 150, false);
    QString error;
    ASSERT_TRUE(WriteUserFriendlySettingsFile(first, &error)) << error.toStdString();
    const QString path = UserFriendlySettingsFilePath();
    EXPECT_EQ(path, FixedFolders::OndoFile("UserFriendlySettingsFile.txt"));

    const QStringList second = {"a", "b"};
    ASSERT_TRUE(WriteUserFriendlySettingsFile(second, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The second write replaces the first file's content entirely, and each line ends in CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\r\n"));
}

} // namespace
