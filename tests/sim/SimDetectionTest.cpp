// Detection follows the thresholds the sensor holds: a target is reported only while its echo
// stands above the threshold in force when the echo peaks, and the waveform shows the same echo
// on the same side of that threshold.

#include "EchoReading.h"
#include "SimClient.h"

#include <gtest/gtest.h>

namespace {

// Weak, close targets whose echoes peak before the second threshold stage takes over and
// before the receiver turns to high gain, so the first stage alone judges them.
const QByteArray kCloseTargets = R"({
  "name": "detection", "temperature": 20,
  "sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "8 in", "strength": 10},
    {"id": 2, "code": 104, "firmware": 72, "target": "8 in", "strength": 10},
    {"id": 3, "code": 101, "firmware": 72, "target": "12 in", "strength": 8},
    {"id": 4, "code": 100, "firmware": 72, "target": "5 in", "strength": 10},
    {"id": 5, "code": 102, "firmware": 72, "target": "40 in", "strength": 25},
    {"id": 6, "code": 102, "firmware": 52, "target": "40 in", "strength": 25}
  ]
})";

constexpr int kThresh1 = 30, kThresh2 = 31, kThresh3 = 32, kThresh4 = 33;
constexpr int kThresh2Time = 34, kThresh3Time = 36, kGainSwitchLp = 125;

struct Status {
    bool detected = false;
    int level = 0, range = 0, temperature = 0;
};

std::optional<Status> ReadStatus(SimClient& c, int id) {
    const auto r = c.Exchange(id, 3);
    if (!r)
        return std::nullopt;
    return Status{bool((*r)[1] & 8), (*r)[1] >> 4, (*r)[2] + 256 * (*r)[3], (*r)[4]};
}

// The strongest sample of a long ping's echo that arrives arrivalUs after the transmit pulse:
// the peak follows the leading edge within the length of a ping.
double EchoVolts(SimClient& c, int id, bool highGain, const SampleWindow& w, double arrivalUs) {
    const QByteArray trace = c.Capture(id, false, highGain, w.samples);
    const int edge = int(SampleAt(w, arrivalUs));
    if (trace.size() != w.samples || edge < 1) {
        ADD_FAILURE() << "waveform of " << trace.size() << " bytes, echo at sample " << edge;
        return 0.0;
    }
    return Volts(w, trace, StrongestSample(trace, edge - 1, 20));
}

TEST(SimDetection, AFirstStageAboveTheEchoHidesTheTargetAndOneBelowShowsIt) {
    auto bus = StartSimJson(kCloseTargets);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Volts from the threshold table; a low-voltage receiver works at 0.6 of them.
    struct Case {
        int id;
        const char* model;
        bool lowVoltage;
        SampleWindow window;
        int belowIndex;
        double belowVolts;
        int aboveIndex;
        double aboveVolts;
    } cases[] = {
        {1, "150 kHz", false, {800, 70, 18676, 5}, 8, 2.03, 19, 3.44},
        {2, "150 kHz low-voltage", true, {800, 70, 18676, 3}, 8, 0.6 * 2.03, 18, 0.6 * 2.97},
        {3, "95 kHz", false, {1680, 104, 39272, 5}, 5, 1.67, 17, 2.92},
        {4, "210 kHz", false, {400, 57, 9309.6, 5}, 10, 2.19, 15, 2.71},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.model);
        // The factory's thresholds see the target; where they put it is where its echo lies.
        const auto seen = ReadStatus(c, k.id);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(seen->detected);
        const double arrivalUs = RoundTripUs(seen->range, seen->temperature, k.lowVoltage);
        struct Step {
            int index;
            double volts;
            bool detected;
        } steps[] = {{k.aboveIndex, k.aboveVolts, false}, {k.belowIndex, k.belowVolts, true}};
        for (const Step& step : steps) {
            SCOPED_TRACE(step.index);
            ASSERT_TRUE(c.WriteEeprom(k.id, kThresh1, step.index));
            const auto s = ReadStatus(c, k.id);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->detected, step.detected);
            EXPECT_EQ(s->level, step.detected ? 1 : 0);
            if (step.detected)
                EXPECT_EQ(s->range, seen->range);
            // The plot draws the echo on the same side of the line.
            const double echo = EchoVolts(c, k.id, false, k.window, arrivalUs);
            EXPECT_EQ(echo > step.volts, step.detected) << echo << " V";
        }
    }
}

TEST(SimDetection, TheStageInForceWhenTheEchoPeaksJudgesIt) {
    auto bus = StartSimJson(kCloseTargets);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // 150 kHz "Normal": threshold indexes 8, 6, 3, 1 from 0, 1500, 1750 and 2000 us (3750, 4375
    // and 5000 ticks of 0.4 us). The 8 in echo arrives at 1183 us and peaks near 2.7 V, before
    // 1500 us: index 19 (3.44 V) stands above it, index 6 (1.72 V) below. Each step keeps the
    // ones before it.
    struct Step {
        const char* what;
        int address, value;
        bool word;
        bool detected;
    } steps[] = {
        {"the first stage (index 19) rules until 1500 us", kThresh1, 19, false, false},
        {"the second stage (index 6) takes over at 1000 us", kThresh2Time, 2500, true, true},
        {"the third stage (index 19) waits for its time", kThresh3, 19, false, true},
        {"stages follow their times, not their numbers: third at 800 us, second at 1000 us",
         kThresh3Time, 2000, true, true},
        {"a stage switched off never takes over: the third rules from 800 us", kThresh2, 0, false,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.word ? c.WriteEepromWord(1, step.address, step.value)
                              : c.WriteEeprom(1, step.address, step.value));
        const auto s = ReadStatus(c, 1);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->detected, step.detected);
        if (step.detected)
            EXPECT_NEAR(s->range, 8 * 128, 2);
    }
}

TEST(SimDetection, FromFirmware60AFarEchoIsJudgedAtTheGainInForce) {
    auto bus = StartSimJson(kCloseTargets);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // A 40 in echo (arriving at 5.9 ms) meets the fourth stage, here index 13 (2.50 V). High
    // gain lifts it above that line, low gain leaves it below.
    const SampleWindow window{800, 70, 18676, 5};
    struct Case {
        const char* what;
        int id;
        int gainSwitchUs; // -1: the factory's
        bool detected;
    } cases[] = {
        {"firmware 72, high gain from 2000 us", 5, -1, true},
        {"firmware 72, high gain only from 20000 us", 5, 20000, false},
        {"firmware 52 listens at low gain", 6, -1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(c.WriteEeprom(k.id, kThresh4, 13));
        if (k.gainSwitchUs >= 0)
            ASSERT_TRUE(c.WriteEepromWord(k.id, kGainSwitchLp, k.gainSwitchUs));
        const auto s = ReadStatus(c, k.id);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->detected, k.detected);
        // Only the high-gain trace lifts the echo over 2.50 V.
        const double arrivalUs = RoundTripUs(40 * 128, s->temperature, false);
        EXPECT_GT(EchoVolts(c, k.id, true, window, arrivalUs), 2.50);
        EXPECT_LT(EchoVolts(c, k.id, false, window, arrivalUs), 2.50);
    }
}

} // namespace
