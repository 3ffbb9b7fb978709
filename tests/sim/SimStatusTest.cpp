// Status readings and the analog output follow the simulated target and the sensor's settings.

#include "SimClient.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// One voltage sensor (span 512..19968 -> 1000..10000 mV) and one current sensor, no jitter, and
// no gain error: calibration mode drives exactly full scale.
const QByteArray kTwoSensors = R"({
  "name": "status", "temperature": 20,
  "sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "48 in", "strength": 75, "gainError": 0},
    {"id": 2, "code": 142, "firmware": 72, "partNumber": 730865601, "target": "1 m", "strength": 50,
     "gainError": 0}
  ]
})";

int Range(const std::array<uint8_t, 6>& r) {
    return r[2] + 256 * r[3];
}

void Write(SimClient& c, int id, int address, int value) {
    c.Send(id, 103, address, value);
    std::this_thread::sleep_for(3ms);
}
void WriteWord(SimClient& c, int id, int address, int value) {
    Write(c, id, address, value & 255);
    Write(c, id, address + 1, value >> 8);
}

TEST(SimStatus, ReadingFollowsTargetTemperatureAndStrength) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    struct Case {
        const char* control;
        int id, range, level; // range in 1/128 inch, -1: not checked
        bool detected;
        int temperature;
    } cases[] = {
        {"", 1, 48 * 128, 3, true, 143},
        {"target 1 30in", 1, 30 * 128, 3, true, 143},
        {"strength 1 100", 1, 30 * 128, 4, true, 143},
        {"target 1 1.5m 25", 1, int(1500 / 25.4 * 128 + 0.5), 1, true, 143},
        {"temp 1 45", 1, -1, 1, true, 194}, // (45 + 50) * 276.21 / 135
        {"target 1 none", 1, -1, 0, false, 194},
        {"target 2 2in", 2, -1, 0, false, 143},  // inside the blanking distance
        {"target 2 40ft", 2, -1, 0, false, 143}, // beyond reach
        {"target 2 80cm", 2, int(800 / 25.4 * 128 + 0.5), 2, true, 143},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.control);
        if (*k.control)
            EXPECT_EQ(bus->Control(QString::fromLatin1(k.control)), QStringLiteral("ok"));
        const auto r = c.Exchange(k.id, 3);
        ASSERT_TRUE(r);
        if (k.range >= 0)
            EXPECT_NEAR(Range(*r), k.range, 2);
        EXPECT_EQ((*r)[1] >> 4, k.level);
        EXPECT_EQ(bool((*r)[1] & 8), k.detected);
        EXPECT_EQ((*r)[4], k.temperature);
    }
}

TEST(SimStatus, AnalogOutputFollowsSpanLostEchoAndCalibrationMode) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Halfway along the span: (512 + 19968) / 2 = 10240 counts = 80 in.
    bus->Control(QStringLiteral("target 1 80in"));
    ASSERT_TRUE(c.Exchange(1, 3));
    EXPECT_NEAR(bus->AnalogOutput(1), 5500, 5);
    bus->Control(QStringLiteral("target 1 2in"));
    ASSERT_TRUE(c.Exchange(1, 3));
    EXPECT_DOUBLE_EQ(bus->AnalogOutput(1), 10250) << "inside blanking: echo lost";
    bus->Control(QStringLiteral("target 1 none"));
    ASSERT_TRUE(c.Exchange(1, 3));
    EXPECT_DOUBLE_EQ(bus->AnalogOutput(1), 10250);

    // A reprogrammed span changes the output: 0 mV at 10 in, 10000 mV at 20 in; 15 in -> 5000.
    WriteWord(c, 1, 73, 1280);
    WriteWord(c, 1, 75, 2560);
    WriteWord(c, 1, 77, 0);
    WriteWord(c, 1, 79, 10000);
    bus->Control(QStringLiteral("target 1 15in"));
    ASSERT_TRUE(c.Exchange(1, 3));
    EXPECT_NEAR(bus->AnalogOutput(1), 5000, 5);
    bus->Control(QStringLiteral("target 1 8in")); // outside the span: held at its ends
    ASSERT_TRUE(c.Exchange(1, 3));
    EXPECT_DOUBLE_EQ(bus->AnalogOutput(1), 0);
    bus->Control(QStringLiteral("target 1 25in"));
    ASSERT_TRUE(c.Exchange(1, 3));
    EXPECT_DOUBLE_EQ(bus->AnalogOutput(1), 10000);
    bus->Control(QStringLiteral("target 1 15in"));
    ASSERT_TRUE(c.Exchange(1, 3));

    // Calibration mode drives full scale: 10 V on a voltage sensor, 20 mA on a current one.
    c.Send(1, 121, 1, 0);
    std::this_thread::sleep_for(12ms);
    c.Send(2, 121, 1, 0);
    std::this_thread::sleep_for(12ms);
    ASSERT_TRUE(c.Exchange(2, 123)); // answered after the frames before it: they are applied
    EXPECT_DOUBLE_EQ(bus->AnalogOutput(1), 10000);
    EXPECT_DOUBLE_EQ(bus->AnalogOutput(2), 20000);
    c.Send(1, 121, 0, 0);
    std::this_thread::sleep_for(12ms);
    ASSERT_TRUE(c.Exchange(2, 123));
    EXPECT_NEAR(bus->AnalogOutput(1), 5000, 5);
}

TEST(SimStatus, SwitchOutputUsesSetpointsHysteresisAndStates) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Switch mode: close setpoint 20 in, far setpoint 60 in, 10 % hysteresis; on when close or
    // no echo (bits 4 and 0), off when far, mid zone "on" (bit 2).
    Write(c, 1, 85, 1);
    WriteWord(c, 1, 81, 20 * 128);
    WriteWord(c, 1, 83, 60 * 128);
    Write(c, 1, 90, 10);
    Write(c, 1, 88, 0x10 | 0x01 | 0x04);
    const struct {
        const char* target;
        bool on;
    } walk[] = {{"10in", true},
                {"21in", true} /* still within the close zone's hysteresis */,
                {"23in", true} /* mid zone: on */,
                {"70in", false},
                {"56in", false} /* far hysteresis */,
                {"50in", true},
                {"none", true} /* no echo */};
    for (const auto& step : walk) {
        SCOPED_TRACE(step.target);
        bus->Control(QStringLiteral("target 1 ") + QLatin1String(step.target));
        const auto r = c.Exchange(1, 3);
        ASSERT_TRUE(r);
        EXPECT_EQ(bool((*r)[1] & 2), step.on);
    }
    // The "no change" bit keeps whatever the output was in the mid zone.
    Write(c, 1, 88, 0x10 | 0x08);
    bus->Control(QStringLiteral("target 1 10in"));
    ASSERT_TRUE(c.Exchange(1, 3));
    bus->Control(QStringLiteral("target 1 40in"));
    const auto held = c.Exchange(1, 3);
    ASSERT_TRUE(held);
    EXPECT_TRUE((*held)[1] & 2);
}

TEST(SimStatus, ErrorByteSetsTheErrorBit) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    auto r = c.Exchange(1, 3);
    ASSERT_TRUE(r);
    EXPECT_FALSE((*r)[1] & 1);
    Write(c, 1, 104, 0x04); // temperature error
    r = c.Exchange(1, 3);
    ASSERT_TRUE(r);
    EXPECT_TRUE((*r)[1] & 1);
}

TEST(SimStatus, SoftwareTriggerHoldsTheReadingUntilPinged) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    Write(c, 1, 94, 1);
    Write(c, 2, 94, 1);
    bus->Control(QStringLiteral("target all 30in"));
    ASSERT_TRUE(c.Exchange(1, 3));
    const int before = Range(*c.Exchange(1, 3));
    bus->Control(QStringLiteral("target all 60in"));
    EXPECT_EQ(Range(*c.Exchange(1, 3)), before) << "no ping, no new measurement";
    c.Send(0, 4); // one ping set for everybody
    std::this_thread::sleep_for(12ms);
    EXPECT_NEAR(Range(*c.Exchange(1, 3)), 60 * 128, 2);
    EXPECT_NEAR(Range(*c.Exchange(2, 3)), 60 * 128, 2);
    bus->Control(QStringLiteral("target 1 40in"));
    c.Send(1, 1); // a single ping to one sensor
    std::this_thread::sleep_for(12ms);
    EXPECT_NEAR(Range(*c.Exchange(1, 3)), 40 * 128, 2);
}

TEST(SimStatus, IgnoreCommSilencesForTheGivenTime) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // 2930 units of 51.2 us = 150 ms for sensor 1 only.
    c.Send(1, 110, 2930 & 255, 2930 >> 8);
    std::this_thread::sleep_for(12ms);
    EXPECT_FALSE(c.Exchange(1, 3, 0, 0, 40ms).has_value());
    EXPECT_TRUE(c.Exchange(2, 3).has_value());
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(c.Exchange(1, 3).has_value());
    // The broadcast form silences everybody.
    c.Send(0, 110, 2930 & 255, 2930 >> 8);
    std::this_thread::sleep_for(12ms);
    EXPECT_FALSE(c.Exchange(1, 3, 0, 0, 40ms).has_value());
    EXPECT_FALSE(c.Exchange(2, 3, 0, 0, 40ms).has_value());
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(c.Exchange(2, 3).has_value());
}

TEST(SimStatus, WaveformViewerSilencesTheOthersButNotItsSensor) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // The selected sensor first ignores the bus for a while, so it misses the broadcast that
    // tells everybody else to keep quiet for a second; then it alone hands over its waveform.
    // (The program uses 15 ms; 150 ms keeps this test independent of the machine's load.)
    c.Send(1, 110, 2930 & 255, 2930 >> 8);
    c.Send(0, 110, 19531 & 255, 19531 >> 8);
    std::this_thread::sleep_for(200ms);
    c.Discard();
    c.Send(1, 100, 0, 0);
    EXPECT_EQ(c.Read(800, 1500ms).size(), 800);
    EXPECT_TRUE(c.Exchange(1, 3).has_value());
    EXPECT_FALSE(c.Exchange(2, 3, 0, 0, 40ms).has_value());
}

TEST(SimStatus, ManualTemperatureCompensationSkewsTheRange) {
    auto bus = StartSimJson(kTwoSensors);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    bus->Control(QStringLiteral("target 1 100in"));
    bus->Control(QStringLiteral("temp 1 40"));
    const int automatic = Range(*c.Exchange(1, 3));
    EXPECT_NEAR(automatic, 100 * 128, 2);
    // The firmware now believes the preset 20 C: sound seems slower, the target nearer.
    Write(c, 1, 95, 1);
    Write(c, 1, 96, 143);
    const int manual = Range(*c.Exchange(1, 3));
    EXPECT_LT(manual, automatic - 300);
}

} // namespace
