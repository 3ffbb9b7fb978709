/*
 * Tests the sensor model's status handling and its one-way actions against the fake peer of
 * PeerFixture, checking both the frames each call sends and the values it returns. Status tests
 * set the peer's four status bytes, call UpdateStatus or a getter with update true, and read the
 * decoded range, temperature, strength and flags back from the model's copy. Action tests clear
 * the peer's recorded frames, run the action, drain, and compare the id, command and both data
 * bytes of what arrived. The acoustic tests give the peer a device with a code, a firmware version
 * and a waveform. They then check the size and content of the transfer, and that block counts the
 * model cannot send are refused before any frame goes out.
 */
#include "PeerFixture.h"

#include "base/KestaError.h"

#include <QTimer>

namespace {

class SensorStatus : public PeerFixture {};

TEST_F(SensorStatus, DecodesTheStatusFrame) {
    // Byte 2 holds the flags, bytes 3 and 4 hold the range low byte first, and byte 5 holds the
    // temperature.
    struct Case {
        std::array<uint8_t, 4> bytes; // response bytes 2 to 5
        int range, temperature, strength;
        bool detected, switchOut, error;
    };
    const Case cases[] = {
        {{0x3B, 0x10, 0x27, 143}, 10000, 143, 75, true, true, true},
        {{0x50, 0x00, 0x00, 0}, 0, 0, 0, false, false, false},
        {{0x18, 0xFF, 0xFF, 255}, 65535, 255, 25, true, false, false},
        {{0x22, 0x01, 0x00, 7}, 1, 7, 50, false, true, false},
        {{0x41, 0x00, 0x01, 9}, 256, 9, 100, false, false, true},
        {{0xF4, 0x80, 0x00, 1}, 128, 1, 0, false, false, false}, // bit 2 means nothing
    };
    // Ranges read low byte first: 0x10, 0x27 is 10000, and 0x00, 0x01 is 256.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes[0]);
        peer.SetStatus(kId, c.bytes);
        sensor->UpdateStatus();
        EXPECT_EQ(sensor->Range(false), c.range);
        EXPECT_EQ(sensor->Temperature(false), c.temperature);
        EXPECT_EQ(sensor->TargetStrength(false), c.strength);
        EXPECT_EQ(sensor->TargetDetected(false), c.detected);
        EXPECT_EQ(sensor->SwitchModeOutput(false), c.switchOut);
        EXPECT_EQ(sensor->ErrorActive(false), c.error);
        // The raw response is kept as well, and its byte 2 is the flag byte unchanged.
        EXPECT_EQ(sensor->LastResponse().Byte(2), c.bytes[0]);
    }
}

TEST_F(SensorStatus, UpdateArgumentDecidesWhetherTheSensorIsAsked) {
    using Getter = std::function<int(Sensor&, bool)>;
    const std::pair<const char*, Getter> getters[] = {
        {"Range", [](Sensor& s, bool u) { return s.Range(u); }},
        {"Temperature", [](Sensor& s, bool u) { return s.Temperature(u); }},
        {"TargetStrength", [](Sensor& s, bool u) { return s.TargetStrength(u); }},
        {"TargetDetected", [](Sensor& s, bool u) { return int(s.TargetDetected(u)); }},
        {"SwitchModeOutput", [](Sensor& s, bool u) { return int(s.SwitchModeOutput(u)); }},
        {"ErrorActive", [](Sensor& s, bool u) { return int(s.ErrorActive(u)); }},
    };
    for (const auto& [name, get] : getters) {
        SCOPED_TRACE(name);
        // Each getter starts from an all-zero status. The peer is then given a status in which
        // every field differs, so cached and fresh values must differ whichever getter runs.
        peer.SetStatus(kId, {0x00, 0, 0, 0});
        sensor->UpdateStatus();
        peer.SetStatus(kId, {0x4B, 0x10, 0x27, 99});
        peer.ClearFrames();
        // With update false the getter answers from the model's copy without a frame. With update
        // true it costs exactly one frame of command 3.
        const int cached = get(*sensor, false);
        EXPECT_EQ(peer.Count(-1), 0);
        const int fresh = get(*sensor, true);
        EXPECT_EQ(peer.Count(3), 1);
        EXPECT_NE(cached, fresh);
    }
}

TEST_F(SensorStatus, FailedExchangeKeepsThePreviousValues) {
    peer.SetStatus(kId, {0x3B, 0x10, 0x27, 143});
    sensor->UpdateStatus();
    peer.SetStatus(kId, {0x00, 0x01, 0x00, 1});
    // The next two responses are withheld, so Range(true) throws, and every decoded value still
    // matches the first status.
    peer.DropResponses(2);
    EXPECT_THROW(sensor->Range(true), KestaError);
    EXPECT_EQ(sensor->Range(false), 10000);
    EXPECT_EQ(sensor->Temperature(false), 143);
    EXPECT_EQ(sensor->TargetStrength(false), 75);
    EXPECT_TRUE(sensor->TargetDetected(false));
    EXPECT_TRUE(sensor->SwitchModeOutput(false));
    EXPECT_TRUE(sensor->ErrorActive(false));
}

class SensorActions : public PeerFixture {};

TEST_F(SensorActions, SendTheirFramesWithoutWaitingForAnswers) {
    struct Case {
        const char* name;
        std::function<void(Sensor&)> act;
        int id, command, low, high;
    };
    // IgnoreComm sends its count low byte first, so 293 = 256 + 37 gives 37 and 1. The all-sensors
    // form goes to id 0. CalVoltageOrCurrentMode sends 1 only for "on" in any letter case; " on",
    // with a leading space, sends 0.
    const Case cases[] = {
        {"Ping", [](Sensor& s) { s.Ping(); }, kId, 1, 0, 0},
        {"PerformPingSet", [](Sensor& s) { s.PerformPingSet(); }, kId, 4, 0, 0},
        {"IgnoreComm 293", [](Sensor& s) { s.IgnoreComm(293); }, kId, 110, 37, 1},
        {"IgnoreComm 200", [](Sensor& s) { s.IgnoreComm(200); }, kId, 110, 200, 0},
        {"IgnoreCommAllSensors", [](Sensor& s) { s.IgnoreCommAllSensors(65535); }, 0, 110, 255,
         255},
        {"CalMode on", [](Sensor& s) { s.CalVoltageOrCurrentMode(QStringLiteral("on")); }, kId, 121,
         1, 0},
        {"CalMode ON", [](Sensor& s) { s.CalVoltageOrCurrentMode(QStringLiteral("ON")); }, kId, 121,
         1, 0},
        {"CalMode Off", [](Sensor& s) { s.CalVoltageOrCurrentMode(QStringLiteral("Off")); }, kId,
         121, 0, 0},
        {"CalMode other", [](Sensor& s) { s.CalVoltageOrCurrentMode(QStringLiteral(" on")); }, kId,
         121, 0, 0},
        {"Boot", [](Sensor& s) { s.Boot(); }, kId, 119, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.ClearFrames();
        c.act(*sensor);
        Drain();
        const auto frames = peer.Frames();
        // Each action must leave exactly one frame at the peer.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].Id(), c.id);
        EXPECT_EQ(frames[0].Command(), c.command);
        EXPECT_EQ(frames[0].Low(), c.low);
        EXPECT_EQ(frames[0].High(), c.high);
    }
}

TEST_F(SensorActions, BootAndCalModePauseWhileTheWindowKeepsRunning) {
    const std::tuple<const char*, std::function<void(Sensor&)>, int> cases[] = {
        {"Boot", [](Sensor& s) { s.Boot(); }, 150},
        {"CalVoltageOrCurrentMode", [](Sensor& s) { s.CalVoltageOrCurrentMode("ON"); }, 80},
    };
    for (const auto& [name, act, pauseMs] : cases) {
        SCOPED_TRACE(name);
        int ticks = 0;
        // A 10 ms timer counts ticks while the action runs. A tick can only arrive if events are
        // processed during the pause.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const auto start = std::chrono::steady_clock::now();
        act(*sensor);
        const auto took = std::chrono::steady_clock::now() - start;
        timer.stop();
        // Boot must pause at least 150 ms and calibration mode at least 80 ms.
        EXPECT_GE(took, std::chrono::milliseconds(pauseMs));
        EXPECT_GE(ticks, 1) << "window events were held up during the pause";
    }
}

TEST_F(SensorActions, WaveformTemperatureComesFromTheSelectedSensor) {
    FakeSensorPeer::Device other;
    // A second device at tag 9 reports temperature 171, while the fixture's sensor reports 12.
    peer.AddDevice(9, other);
    peer.SetStatus(9, {0, 0, 0, 171});
    peer.SetStatus(kId, {0, 0, 0, 12});
    Sensor selected(link, 9);
    // The temperature comes from the selected sensor's status, asked for with a frame of command 3
    // to tag 9.
    EXPECT_EQ(sensor->WaveformTemperatureA2D(true, selected), 171);
    EXPECT_EQ(FramesOf(3).back().Id(), 9);
    peer.SetStatus(9, {0, 0, 0, 40});
    peer.ClearFrames();
    // With update false, the 171 held from before is returned and no frame goes out, even though
    // tag 9 now reports 40.
    EXPECT_EQ(sensor->WaveformTemperatureA2D(false, selected), 171);
    EXPECT_EQ(peer.Count(-1), 0);
    EXPECT_EQ(sensor->WaveformTemperatureA2D(true, *sensor), 12);
}

TEST_F(SensorActions, AcousticDataAsksForTheWaveformOfTheSensorsFrequencyClass) {
    // A 95 kHz sensor sends 21 blocks of 80 bytes; a shorter transfer would be cut off.
    FakeSensorPeer::Device d;
    d.code = 141;
    d.fwVersion = 70;
    // The pattern i * 7 % 251 gives each checked position its own value. For example, byte 799 is
    // 5593 % 251 = 71.
    for (int i = 0; i < 1680; ++i)
        d.waveform.append(static_cast<char>(i * 7 % 251));
    peer.AddDevice(kId, d);
    const std::vector<uint8_t> wave = sensor->AcousticData(false, true, 0);
    ASSERT_EQ(wave.size(), 1680u);
    for (int i : {0, 1, 799, 1679})
        EXPECT_EQ(wave[static_cast<size_t>(i)], i * 7 % 251) << i;
    // The whole transfer is one request of command 100, here with low byte 0 and high byte 1.
    const auto frames = FramesOf(100);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Id(), kId);
    EXPECT_EQ(frames[0].Low(), 0);
    EXPECT_EQ(frames[0].High(), 1);
}

TEST_F(SensorActions, AcousticDataBlocksReadsExactlyTheBlocksAskedFor) {
    // A 150 kHz sensor told to stop after three blocks sends 240 bytes; the whole transfer (800)
    // would wait out its time-out.
    FakeSensorPeer::Device d;
    d.code = 102;
    d.fwVersion = 72;
    // Only 240 bytes are supplied: three 80-byte blocks.
    for (int i = 0; i < 240; ++i)
        d.waveform.append(static_cast<char>(i * 5 % 251));
    peer.AddDevice(kId, d);
    const std::vector<uint8_t> wave = sensor->AcousticDataBlocks(true, false, 0, 3);
    ASSERT_EQ(wave.size(), 240u);
    for (int i : {0, 80, 239})
        EXPECT_EQ(wave[static_cast<size_t>(i)], i * 5 % 251) << i;
    const auto frames = FramesOf(100);
    ASSERT_EQ(frames.size(), 1u);
    // These arguments send low byte 1 and high byte 0, the reverse of the frame in the test above.
    EXPECT_EQ(frames[0].Low(), 1);
    EXPECT_EQ(frames[0].High(), 0);
}

TEST_F(SensorActions, BlocksOutsideTheModelsTransferAreRefusedBeforeTheWaveformIsAsked) {
    struct Case {
        int code;
        int blocks;
    } cases[] = {{102, 0}, {102, -1}, {102, 11}, {102, 40}, {101, 22}, {100, 6}};
    // Code 102 takes 1 to 10 blocks, so 0, -1, 11 and 40 are refused. Code 101 refuses 22 blocks
    // and code 100 refuses 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", " << c.blocks << " blocks");
        FakeSensorPeer::Device d;
        d.code = c.code;
        d.fwVersion = 72;
        d.waveform = QByteArray(1680, '\x20');
        peer.AddDevice(kId, d);
        Sensor s(link, kId);
        s.ModelFreq(); // identified, as a sensor the window shows is
        // The identification frames are cleared, so the count checks only the refused call.
        peer.ClearFrames();
        try {
            s.AcousticDataBlocks(false, false, 0, c.blocks);
            FAIL() << "no error raised";
        } catch (const KestaError& e) {
            EXPECT_EQ(e.Number(), KestaError::kInvalidArgument);
        }
        Drain();
        EXPECT_EQ(peer.Count(-1), 0);
    }
    // Without identification, a count no model sends costs no frame at all.
    Sensor fresh(link, kId);
    peer.ClearFrames();
    // Counts of 0 and 22 are refused before any identification frame goes out.
    EXPECT_THROW(fresh.AcousticDataBlocks(false, false, 0, 0), KestaError);
    EXPECT_THROW(fresh.AcousticDataBlocks(false, false, 0, 22), KestaError);
    Drain();
    EXPECT_EQ(peer.Count(-1), 0);
}

} // namespace
