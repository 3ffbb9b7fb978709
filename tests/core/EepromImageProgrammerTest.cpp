// Image files programmed into a simulated sensor over a pseudo-terminal, from a file on disk, as
// the factory window does it.

#include "core/EepromImageProgrammer.h"
#include "core/FactoryCrowbar.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "link/SensorCommunication.h"
#include "params/EepromImageFile.h"
#include "sensor/Sensor.h"
#include "support/TestEnvironment.h"

#include "sim/SimBus.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Must match the KESTA_PORT_49 variable set in SetUp, which is where the link looks up the device
// for this port number.
constexpr int kPort = 49;
constexpr uint8_t kId = 1; // the demo's code-102 sensor, firmware 72

// Each test gets its own simulated bus running the demo scenario. The bus logs every frame to a
// trace file in a temporary folder, and a link is opened on the bus's pseudo-terminal. The
// prompter stays installed for the fixture's lifetime, so nothing waits on a real dialog.
class EepromImageProgrammerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::ClearSettings(); // the default maintenance code
        ASSERT_TRUE(dir.isValid());
        kestasim::SimOptions o;
        o.fast = true;
        o.scenario = QStringLiteral("demo");
        // WrittenAddresses reads this file to recover the order of the write frames.
        o.traceFile = dir.filePath(QStringLiteral("trace.txt"));
        bus = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(bus->Start(&error)) << error.toStdString();
        // The variable has to be set before OpenCommPort, or the link would not find the simulated
        // device.
        qputenv("KESTA_PORT_49", bus->DevicePath().toLocal8Bit());
        link.SetPortNumber(kPort);
        link.OpenCommPort();
        ASSERT_TRUE(link.PortIsOpen());
    }

    // The link is closed before the bus is destroyed, so the port is not left open on a device
    // that has gone away.
    void TearDown() override {
        link.CloseCommPort();
        bus.reset();
    }

    // Every call writes the same image.txt again; Truncate makes sure nothing of a longer earlier
    // file remains after the new text.
    QString Write(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("image.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }

    // EEPROM writes are not answered; one exchange after them proves the bus has applied them.
    void Sync() { link.SendCommandAndGetResponse(kId, 104, 0, 0); }

    // Addresses of the EEPROM write frames the bus received, in order (the bus is stopped).
    std::vector<int> WrittenAddresses() {
        // Stopping the bus ends it for the rest of the test, so this must be the last thing a test
        // asks of the bus.
        bus->Stop();
        QFile f(dir.filePath(QStringLiteral("trace.txt")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<int> addresses;
        for (const QByteArray& line : f.readAll().split('\n')) {
            // simplified folds runs of blanks, so tokens are counted one per space. Only incoming
            // frames for command 103 count, and token 5 is the address; lines with fewer than six
            // tokens are skipped.
            const QList<QByteArray> t = line.simplified().split(' ');
            if (t.size() >= 6 && t[1] == "in" && t[4] == "103")
                addresses.push_back(t[5].toInt());
        }
        return addresses;
    }

    QTemporaryDir dir;
    SensorCommunication link;
    std::unique_ptr<kestasim::SimBus> bus;
    RecordingPrompter prompter;
    ScopedPrompter promptScope{prompter};
};

// The file mixes cases in ADDRESS_, trailing # remarks, CRLF endings and a repeated key whose
// later value wins. The writes go out in rising address order (5 up to 150), not in the file's
// line order. Byte 40, which IDTag names, is left out of the expected image.
TEST_F(EepromImageProgrammerTest, AHandTypedFileProgramsExactlyItsValuesInOrder) {
    const EepromImageLoad load = LoadEepromImageFile(Write("# factory image, hand typed\r\n"
                                                           "ADDRESS_150 = 77\r\n"
                                                           "address_141 = 3\r\n"
                                                           "Range1 = 2400   # span end\r\n"
                                                           "UserDescription = \"Tank 3\"\r\n"
                                                           "Thresh1SP = 4\r\n"
                                                           "Lockout = 700\r\n"
                                                           "RangeCal = -2\r\n"
                                                           "SwitchMode = 1\r\n"
                                                           "IDTag = 9\r\n"
                                                           "Hysteresis = 3\r\n"
                                                           "Hysteresis = 12\r\n"));
    ASSERT_TRUE(load.image) << load.error->text.toStdString();
    // Starting from the bus's own image means every byte the file does not name must come out
    // unchanged.
    std::array<uint8_t, 256> expected = bus->Eeprom(kId);
    const auto set = [&](int address, int value) {
        expected[static_cast<size_t>(address)] = static_cast<uint8_t>(value);
    };
    set(5, 0xFE), set(6, 0xFF);             // RangeCal -2
    set(11, 4);                             // SpThresh1
    set(28, 700 % 256), set(29, 700 / 256); // LockOutLp
    const QByteArray description = "Tank3"; // blanks dropped, padded with spaces to 32
    for (int i = 0; i < 32; ++i)
        set(41 + i, i < description.size() ? description[i] : ' ');
    set(73, 2400 % 256), set(74, 2400 / 256); // Range1
    set(85, 1);                               // SwitchMode
    set(90, 12);                              // Hysteresis, the later line
    set(141, 3), set(150, 77);
    // The counters are reset only here, so FramesReceived(126) counts this programming run alone.
    bus->ResetCounters();

    Sensor sensor(link, kId);
    const ImageProgrammingResult result = ProgramEepromImage(sensor, *load.image);
    // The EEPROM is read only after Sync, once the bus has applied the unanswered writes.
    Sync();
    EXPECT_EQ(result.programmed, 9);
    EXPECT_TRUE(result.Verified());
    EXPECT_EQ(bus->Eeprom(kId), expected) << "everything the file does not give stays as it was";
    EXPECT_EQ(bus->FramesReceived(126), 1) << "the maintenance command once";

    // 41 to 72 are the 32 description bytes, and 73 and 74 are the two bytes of Range1.
    std::vector<int> order = {5, 6, 11, 28, 29};
    for (int a = 41; a <= 74; ++a)
        order.push_back(a); // the description, then Range1
    order.insert(order.end(), {85, 90, 141, 150});
    EXPECT_EQ(WrittenAddresses(), order);
}

// The test builds a file with one line per ImageParameters entry, then checks that programming
// counts every entry and that every value reads back.
TEST_F(EepromImageProgrammerTest, EveryNamedEntryReachesItsProperty) {
    // Each entry at a value near the top of what its field can hold.
    QByteArray file;
    int entries = 0;
    for (const ImageParameter& p : ImageParameters()) {
        ++entries;
        if (p.kind == ImageValueKind::Text) {
            file += QByteArray(p.fileName) + " = \"All_entries\"\n";
            continue;
        }
        // Bytes 8 to 10 carry two names; both get the same value.
        const int64_t value = p.address >= 8 && p.address <= 10 ? 6 : p.maximum - 1;
        file += QByteArray(p.fileName) + " = " + QByteArray::number(qlonglong(value)) + "\n";
    }
    const EepromImageLoad load = LoadEepromImageFile(Write(file));
    ASSERT_TRUE(load.image) << load.error->text.toStdString();

    Sensor sensor(link, kId);
    const ImageProgrammingResult result = ProgramEepromImage(sensor, *load.image);
    // The count includes both names that share bytes 8 to 10.
    EXPECT_EQ(result.programmed, entries);
    for (const ParameterMismatch& m : result.notVerified)
        ADD_FAILURE() << m.Message().toStdString();
    Sync();
    const std::array<uint8_t, 256> eeprom = bus->Eeprom(kId);
    // The maximum for Range1 is 65535, so maximum - 1 gives 65534.
    EXPECT_EQ(eeprom[73] + 256 * eeprom[74], 65534); // Range1
    EXPECT_EQ(eeprom[8], 6);                         // both names of byte 8
    EXPECT_EQ(eeprom[121], 0);                       // Xmit10V, maximum 1 - 1
    // Only the 11 characters of the text are compared; the rest of the 32 bytes are padding.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&eeprom[41]), 11), "All_entries");
}

TEST_F(EepromImageProgrammerTest, AFileWithOneBadLineProgramsNothing) {
    const std::array<uint8_t, 256> before = bus->Eeprom(kId);
    bus->ResetCounters();
    Sensor sensor(link, kId);
    const EepromImageLoad load = LoadEepromImageFile(
        Write("Range1 = 2400\nHysteresis = 12\nADDRESS_40 = 7\nSwitchMode = 1\n"));
    ASSERT_TRUE(load.error);
    EXPECT_TRUE(load.error->text.contains(QStringLiteral("line 3: ADDRESS_40")));
    if (load.image) // what the factory window does: only an accepted file is programmed
        ProgramEepromImage(sensor, *load.image);
    Sync();
    EXPECT_EQ(bus->FramesReceived(103), 0);
    EXPECT_EQ(bus->FramesReceived(126), 0);
    EXPECT_EQ(bus->Eeprom(kId), before);
}

// The control command sticks byte 90 of sensor kId, which holds Hysteresis, so the write of 17
// cannot change it.
TEST_F(EepromImageProgrammerTest, AStuckCellShowsUpAsNotVerified) {
    const QString reply = bus->Control(QStringLiteral("fault 1 stuck 100% 90"));
    ASSERT_FALSE(reply.startsWith(QStringLiteral("error"))) << reply.toStdString();
    const int hysteresisBefore = bus->Eeprom(kId)[90];
    // If the byte already held 17, the stuck cell would still read back correctly and the test
    // would prove nothing.
    ASSERT_NE(hysteresisBefore, 17);
    const EepromImageLoad load =
        LoadEepromImageFile(Write("Hysteresis = 17\nRange1 = 2400\nADDRESS_150 = 5\n"));
    ASSERT_TRUE(load.image);

    Sensor sensor(link, kId);
    const ImageProgrammingResult result = ProgramEepromImage(sensor, *load.image);
    // All three entries are sent, but only the stuck one is reported. It shows the value written
    // and the value read back.
    EXPECT_EQ(result.programmed, 3);
    ASSERT_EQ(result.notVerified.size(), 1);
    EXPECT_EQ(result.notVerified[0].name, QStringLiteral("Hysteresis"));
    EXPECT_EQ(result.notVerified[0].wrote, QStringLiteral("17"));
    EXPECT_EQ(result.notVerified[0].holds, QString::number(hysteresisBefore));
}

// A raw-address entry is reported under its ADDRESS_ name, using the same message form.
TEST_F(EepromImageProgrammerTest, AStuckRawByteShowsUpUnderItsAddress) {
    ASSERT_FALSE(bus->Control(QStringLiteral("fault 1 stuck 100% 150")).startsWith("error"));
    const EepromImageLoad load = LoadEepromImageFile(Write("ADDRESS_150 = 5\n"));
    ASSERT_TRUE(load.image);
    const int before = bus->Eeprom(kId)[150];
    ASSERT_NE(before, 5);

    Sensor sensor(link, kId);
    const ImageProgrammingResult result = ProgramEepromImage(sensor, *load.image);
    ASSERT_EQ(result.notVerified.size(), 1);
    EXPECT_EQ(result.notVerified[0].Message(),
              QStringLiteral("ADDRESS_150 did not take: wrote 5, sensor holds %1").arg(before));
}

// Address 40, addresses outside 0 to 255 and values outside a byte all throw. The one valid write
// afterwards must be the only 103 frame, which shows the refused cases sent nothing.
TEST_F(EepromImageProgrammerTest, RawBytesTheSensorCannotTakeAreRefusedBeforeSending) {
    struct Case {
        int address;
        int value;
    } cases[] = {{40, 3}, {256, 1}, {-1, 1}, {17, 256}, {17, -1}};
    bus->ResetCounters();
    Sensor sensor(link, kId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_THROW(sensor.WriteEEPROMByte(c.address, c.value), KestaError);
    }
    sensor.WriteEEPROMByte(17, 255);
    Sync();
    EXPECT_EQ(bus->FramesReceived(103), 1);
    EXPECT_EQ(bus->Eeprom(kId)[17], 255);
}

} // namespace

// The crowbar's 50 values are written and read back. Signed fields are checked through their
// two's-complement casts.
TEST_F(EepromImageProgrammerTest, TheCrowbarWritesItsSetInItsOrderAndReadsItBack) {
    bus->ResetCounters();
    Sensor sensor(link, kId);
    const ImageProgrammingResult result = ProgramPropertyValues(sensor, CrowbarValues());
    Sync();
    EXPECT_EQ(result.programmed, 50);
    for (const ParameterMismatch& m : result.notVerified)
        ADD_FAILURE() << m.Message().toStdString();
    const std::array<uint8_t, 256> e = bus->Eeprom(kId);
    // A word is stored with its low byte first, at a and a + 1.
    const auto word = [&](int a) { return e[size_t(a)] + 256 * e[size_t(a) + 1]; };
    EXPECT_EQ(static_cast<int16_t>(word(5)), -81);    // RangeCal
    EXPECT_EQ(static_cast<int8_t>(e[7]), -14);        // TemperatureCal
    EXPECT_EQ(word(28), 450);                         // LockOutLp
    EXPECT_EQ(word(73), 512);                         // Range1
    EXPECT_EQ(word(86), 10250);                       // LostEchomV_or_uA
    // 250000 is 53392 + 65536 * 3, so the value spans the words at 100 and 102.
    EXPECT_EQ(word(100) + 65536 * word(102), 250000); // PingInterval
    EXPECT_EQ(word(125), 3000);                       // GainSwitchUsecLp
    EXPECT_EQ(bus->FramesReceived(126), 1);
    // The right column's last entry goes out last.
    const std::vector<int> order = WrittenAddresses();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], 5);
    // The last two writes are the low byte (125) and then the high byte (126) of GainSwitchUsecLp.
    EXPECT_EQ(order[order.size() - 2], 125);
    EXPECT_EQ(order.back(), 126);
}

// Thresh1 at 300 does not fit its one-byte field. The whole list is refused before the valid
// Hysteresis is written, and the maintenance command is never sent.
TEST_F(EepromImageProgrammerTest, AValueOutsideItsFieldSendsNothing) {
    bus->ResetCounters();
    Sensor sensor(link, kId);
    const QList<PropertyValue> values = {{"Hysteresis", 5}, {"Thresh1", 300}};
    EXPECT_THROW(ProgramPropertyValues(sensor, values), KestaError);
    Sync();
    EXPECT_EQ(bus->FramesReceived(103), 0);
    EXPECT_EQ(bus->FramesReceived(126), 0);
}
