// The sensor model against kesta-sim: an independent implementation of the firmware side, so a
// misreading shared by the model and a hand-written peer cannot hide here.

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"

#include "sim/SimBus.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The link's port number. StartBus points the variable KESTA_PORT_48, which carries the same
// number, at the bus device before opening this port, so the two must change together.
constexpr int kPort = 48;

class SensorOnSim : public ::testing::Test {
protected:
    // Starts the bus on a scenario (built-in name or JSON text) and opens the link to it.
    void StartBus(const QString& scenario, bool isJson = false) {
        kestasim::SimOptions o;
        o.fast = true;
        o.scenario = scenario;
        // The JSON text is written to scenario.json in the fixture's temporary directory, and the
        // option then carries that file's path in place of the text.
        if (isJson) {
            ASSERT_TRUE(dir.isValid());
            o.scenario = dir.filePath(QStringLiteral("scenario.json"));
            QFile f(o.scenario);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(scenario.toUtf8());
        }
        bus = std::make_unique<kestasim::SimBus>(o);
        QString error;
        // A bus that fails to start stops the test here, reporting the bus's own error text.
        ASSERT_TRUE(bus->Start(&error)) << error.toStdString();
        qputenv("KESTA_PORT_48", bus->DevicePath().toLocal8Bit());
        link.SetPortNumber(kPort);
        link.OpenCommPort();
        ASSERT_TRUE(link.PortIsOpen());
    }

    // Sends one control line to the bus and fails the test when the reply begins with "error".
    void Control(const QString& line) {
        const QString reply = bus->Control(line);
        ASSERT_FALSE(reply.startsWith(QStringLiteral("error"))) << reply.toStdString();
    }

    // EEPROM writes are not answered; one exchange after them proves the bus has applied them.
    void Sync(uint8_t id) { link.SendCommandAndGetResponse(id, 104, 0, 0); }

    // Reads the bus's own EEPROM image of a device rather than the sensor model's copy, so a check
    // against it sees what the simulated firmware stored.
    uint8_t Byte(int id, int address) const {
        return bus->Eeprom(id)[static_cast<size_t>(address)];
    }

    QTemporaryDir dir;
    SensorCommunication link;
    std::unique_ptr<kestasim::SimBus> bus;
    RecordingPrompter prompter;
    // Declared after prompter, so it is constructed after it and destroyed before it, while the
    // prompter it refers to still exists.
    ScopedPrompter promptScope{prompter};

    // Closes the link before the bus that provides its device is destroyed.
    void TearDown() override {
        link.CloseCommPort();
        bus.reset();
    }
};

TEST_F(SensorOnSim, IdentificationIsLazyAndCostsOneFrameBelowFirmware69) {
    StartBus(QStringLiteral("demo"));
    // Counters are zeroed here, so only frames sent from now on are counted.
    bus->ResetCounters();
    Sensor s(link, 3); // code 101, firmware 52
    EXPECT_EQ(s.IDTag(), 3);
    // Constructing the sensor and reading its tag send nothing. The first model query costs one
    // frame of command 123, and the later queries are answered from what that frame brought back.
    EXPECT_EQ(bus->FramesReceived(), 0);
    EXPECT_EQ(s.UserModelName(), QStringLiteral("RQ43"));
    EXPECT_EQ(bus->FramesReceived(), 1);
    EXPECT_EQ(bus->FramesReceived(123), 1);
    EXPECT_EQ(s.Model(), QStringLiteral("X-510/95"));
    EXPECT_EQ(s.FWVersion(), 52);
    EXPECT_FALSE(s.PlusEnabled());
    EXPECT_EQ(s.ModelFreq(), 95);
    EXPECT_EQ(bus->FramesReceived(), 1);
}

TEST_F(SensorOnSim, EncodingsAgainstTheSensorsOwnImage) {
    StartBus(QStringLiteral("demo"));
    Sensor s(link, 1);

    s.SetRangeCal(-2);
    s.SetTemperatureCal(-128);
    s.SetSwitchMode(true);
    s.SetEnhancedCloseTargetCheck(true);
    // Expected image: RangeCal -2 is 0xFFFE, stored low byte first as 254 then 255 at addresses 5
    // and 6. TemperatureCal -128 is the single byte 0x80 at 7. 2147483647 written at 100 puts its
    // top byte, 0x7F, last, at 103.
    s.WriteEE4Bytes(100, 2147483647);
    Sync(1);
    EXPECT_EQ(Byte(1, 5), 254);
    EXPECT_EQ(Byte(1, 6), 255);
    EXPECT_EQ(Byte(1, 7), 0x80);
    EXPECT_EQ(Byte(1, 85), 1);
    EXPECT_EQ(Byte(1, 105), 1);
    EXPECT_EQ(Byte(1, 103), 0x7F);
    EXPECT_EQ(s.RangeCal(), -2);
    EXPECT_EQ(s.TemperatureCal(), -128);
    EXPECT_EQ(s.PingInterval(), 2147483647);

    // These bytes are set straight into the bus image, behind the model. Bytes 1 to 4 read as
    // 0x04030201 = 67305985, so the high bit of 132 (0x84) is left out of the number. 0x23 at 91
    // reads as an average length of 3, and 0xFF at 121 reads as Xmit10V 1.
    const std::pair<int, uint8_t> raw[] = {{1, 1},   {2, 2},   {3, 3},     {4, 132},   {85, 3},
                                           {105, 3}, {106, 1}, {91, 0x23}, {121, 0xFF}};
    for (const auto& [address, value] : raw)
        bus->SetEepromByte(1, address, value);
    EXPECT_EQ(s.ReadEE4Bytes(1), 67305985);
    EXPECT_EQ(s.SerNum(), 67305985);
    // Switching the close check on stored 1 at 105, yet 3 there reads as off, so that getter does
    // not take every nonzero byte as true.
    EXPECT_TRUE(s.SwitchMode());
    EXPECT_FALSE(s.EnhancedCloseTargetCheck());
    EXPECT_TRUE(s.AbsoluteTargetStrength());
    EXPECT_EQ(s.AverageLen(), 3);
    EXPECT_EQ(s.Xmit10V(), 1);
}

TEST_F(SensorOnSim, UserDescriptionOfFortyCharacters) {
    StartBus(QStringLiteral("demo"));
    Sensor s(link, 2);
    // Range1's low byte comes right after the 32 description bytes at 41 to 72. It is kept here to
    // show that the 40-character text was cut, not written past its field.
    const uint8_t range1Low = Byte(2, 73);
    const QString text = QStringLiteral("Level sensor over the settling tank B7 x");
    ASSERT_EQ(text.size(), 40);
    s.SetUserDescription(text);
    Sync(2);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(Byte(2, 41 + i), text.at(i).toLatin1()) << i;
    EXPECT_EQ(Byte(2, 73), range1Low);
    // Only the first 32 characters are stored, and the read-back is those characters with trailing
    // space trimmed.
    EXPECT_EQ(s.UserDescription(), text.left(32).trimmed());

    s.SetUserDescription(QStringLiteral("short"));
    EXPECT_EQ(s.UserDescription(), QStringLiteral("short"));
    Sync(2);
    // A shorter text is padded, so the last description byte, at 72, becomes a space.
    EXPECT_EQ(Byte(2, 72), ' ');
}

TEST_F(SensorOnSim, DigitalOutputsInBothForms) {
    StartBus(QStringLiteral("demo"));
    Sensor s(link, 1);
    // 17 is binary 10001: the close and no-echo outputs are on, and the other three are off.
    s.SetDigOuts(17);
    Sync(1);
    EXPECT_EQ(Byte(1, 88), 17);
    bus->ResetCounters();
    EXPECT_TRUE(s.CloseDigOut());
    EXPECT_TRUE(s.NoEchoDigOut());
    EXPECT_FALSE(s.FarDigOut());
    EXPECT_FALSE(s.MidDigOut());
    EXPECT_FALSE(s.NoChange());
    // All five getters are served by a single EEPROM read of command 104.
    EXPECT_EQ(bus->FramesReceived(104), 1);

    // Byte 88 is cleared first, so the 17 read back proves the array form wrote it. Element i of
    // the array is bit i, so {true,false,false,false,true} gives 17 and
    // {false,true,false,true,false} gives 2 + 8 = 10.
    bus->SetEepromByte(1, 88, 0);
    s.SetDigOuts(std::array<bool, 5>{true, false, false, false, true});
    Sync(1);
    EXPECT_EQ(Byte(1, 88), 17);
    s.SetDigOuts(std::array<bool, 5>{false, true, false, true, false});
    Sync(1);
    EXPECT_EQ(Byte(1, 88), 10);
    EXPECT_TRUE(s.FarDigOut());
    EXPECT_TRUE(s.NoChange());
    EXPECT_FALSE(s.CloseDigOut());
}

TEST_F(SensorOnSim, Xmit10VPausesAtLeastAsLongAsTheTransmitterNeeds) {
    StartBus(QStringLiteral("demo"));
    Sensor s(link, 1);
    using ms = std::chrono::milliseconds;
    // Times the whole SetXmit10V call, pause included.
    const auto timed = [&](int value) {
        const auto start = std::chrono::steady_clock::now();
        s.SetXmit10V(value);
        return std::chrono::steady_clock::now() - start;
    };
    // Switching to 1 must take at least 50 ms and switching to 0 at least 150 ms.
    EXPECT_GE(timed(1), ms(50));
    EXPECT_GE(timed(0), ms(150));
    EXPECT_GE(timed(1), ms(50));
    EXPECT_EQ(s.Xmit10V(), 1);
}

// Clears the sensor's fault when the user is shown the failure, so exactly one pass fails.
class ClearingPrompter : public RecordingPrompter {
public:
    // Called before each dialog is recorded, so the fault can be cleared while WriteEEPROM256
    // waits on the user.
    std::function<void()> onAsk;
    Answer Ask(const QString& title, const QString& text, Buttons buttons, Icon icon) override {
        if (onAsk)
            onAsk();
        return RecordingPrompter::Ask(title, text, buttons, icon);
    }
};

TEST_F(SensorOnSim, WriteEEPROM256StartsOverOnceWhenAFaultStrikesMidway) {
    StartBus(QStringLiteral("demo"));
    Sensor s(link, 1);
    ClearingPrompter boxes;
    ScopedPrompter scope(boxes);
    // The first failure dialog clears the silent fault on sensor 1, so the pass that follows can
    // succeed.
    boxes.onAsk = [&] { Control(QStringLiteral("clear 1")); };

    bus->ResetCounters();
    std::atomic<bool> done{false};
    // Waits until 40 reads of command 104 have arrived, then silences sensor 1 in the middle of
    // the pass. done lets the thread stop waiting if the write ends first.
    std::thread saboteur([&] {
        while (!done && bus->FramesReceived(104) < 40)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bus->Control(QStringLiteral("fault 1 silent"));
    });
    s.WriteEEPROM256();
    done = true;
    saboteur.join();

    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked[0].title, QStringLiteral("EXCEPTION"));
    const QStringList lines = boxes.asked[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("exception"));
    ASSERT_TRUE(lines[1].startsWith(QStringLiteral("b = ")));
    EXPECT_EQ(lines[2], QStringLiteral("No Response"));
    // b is the EEPROM address of the failed exchange. Each read covers two bytes, so b is even and
    // no lower than 78 after the 40 answered reads.
    const int failedAt = lines[1].mid(4).toInt();
    EXPECT_GE(failedAt, 78);
    EXPECT_EQ(failedAt % 2, 0);
    // The good reads before the failure, the failed exchange twice, then one whole pass.
    EXPECT_EQ(bus->FramesReceived(104), failedAt / 2 + 2 + 128);
    // The model's image, taken without a new read, must match the simulator's byte for byte.
    const auto image = s.EEPROM256(false);
    const auto truth = bus->Eeprom(1);
    for (int a = 0; a < 256; ++a)
        ASSERT_EQ(image[static_cast<size_t>(a)], truth[static_cast<size_t>(a)]) << a;
}

// The factory bench's raw scope capture: the block count goes to the sensor with a one-byte
// write, the next transfer brings just those blocks, and the one after it is whole again.
TEST_F(SensorOnSim, AStopAfterBlockCaptureReadsThoseBlocksOnce) {
    StartBus(QStringLiteral("demo"));
    Sensor s(link, 1); // code 102: ten blocks
    // Writing 4 to byte 26 makes the next transfer four 80-byte blocks, 320 bytes. Byte 26 then
    // reads 0, and the following transfer is all ten blocks, 800 bytes.
    s.WriteEEPROMByte(26, 4);
    const std::vector<uint8_t> cut = s.AcousticDataBlocks(false, false, 0, 4);
    EXPECT_EQ(cut.size(), 320u);
    EXPECT_EQ(s.ReadEEPROMByte(26), 0);
    EXPECT_EQ(s.AcousticData(false, false, 0).size(), 800u);
    // Asking for more blocks than the sensor was told to send is a time-out, not a short read.
    s.WriteEEPROMByte(26, 2);
    try {
        s.AcousticDataBlocks(false, false, 0, 3);
        FAIL() << "a short transfer was taken for three blocks";
    } catch (const KestaError& e) {
        // The time-out arrives as a KestaError carrying the link's time-out number.
        EXPECT_EQ(e.Number(), SensorCommunication::errAcousticDataTimeOut);
    }
}

} // namespace
