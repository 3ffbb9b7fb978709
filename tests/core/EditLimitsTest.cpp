/*
 * Checks how a sensor record turns into the edit ranges a window allows, and the number
 * conversions behind those ranges. Record builds a SensorDependentValues from a code, firmware,
 * frequency and two output flags. The table test feeds each row through EditLimitsFor and compares
 * the limits one field at a time. The later tests cover the threshold-time maximum, the distance
 * minimum, the EditValues conversions and the packing of the digital-output byte.
 */
#include "core/EditLimits.h"
#include "core/EditValues.h"

#include <gtest/gtest.h>

namespace {
// DualPingUnit comes from OndoModule for the same code and firmware, so each record agrees with
// what the module decides for that pair rather than keeping a default flag.
SensorDependentValues Record(int32_t code, int32_t fw, int32_t freq, bool current,
                             bool lowVoltage) {
    SensorDependentValues v;
    v.SensorCode = code;
    v.FWVersion = fw;
    v.ModelFreq = freq;
    v.CurrentOutput = current;
    v.LowVoltage = lowVoltage;
    v.DualPingUnit = OndoModule::DualPingUnit(code, fw);
    return v;
}

// Each row is one class of sensor. The 140 kHz row expects the 150 kHz limits. The low-voltage row
// differs only in output (max 5000) and temperature (max 85). The empty record expects the 95 kHz
// ranges, with the two long-ping fields at {0, 0}.
TEST(EditLimits, OneRowPerFrequencyClassAndCapability) {
    struct Row {
        const char* what;
        SensorDependentValues sensor;
        EditLimit distance, output, sampleRate, manualTemperature, thresholdTime, gainSwitchLp,
            lockOutLp, gainSwitchSp;
    };
    const Row rows[] = {
        {"210 kHz voltage, fw 30",
         Record(100, 30, 210, false, false),
         {128, 7808},
         {0, 10250},
         {1, 50},
         {-40, 70},
         {0, 13107},
         {0, 0},
         {0, 0},
         {0, 4000}},
        {"210 kHz current, fw 60",
         Record(140, 60, 210, true, false),
         {128, 7808},
         {3800, 20500},
         {1, 50},
         {-40, 70},
         {0, 13107},
         {0, 6000},
         {0, 5000},
         {0, 4000}},
        {"95 kHz voltage, fw 72",
         Record(101, 72, 95, false, false),
         {128, 46080},
         {0, 10250},
         {1, 20},
         {-40, 70},
         {0, 52428},
         {0, 20000},
         {0, 20000},
         {0, 10000}},
        {"150 kHz current, fw 65",
         Record(142, 65, 150, true, false),
         {128, 23040},
         {3800, 20500},
         {1, 40},
         {-40, 70},
         {0, 26214},
         {0, 12000},
         {0, 10000},
         {0, 8000}},
        {"140 kHz class like 150",
         Record(120, 65, 140, false, false),
         {128, 23040},
         {0, 10250},
         {1, 40},
         {-40, 70},
         {0, 26214},
         {0, 12000},
         {0, 10000},
         {0, 8000}},
        {"150 kHz low voltage",
         Record(104, 72, 150, false, true),
         {128, 23040},
         {0, 5000},
         {1, 40},
         {-40, 85},
         {0, 26214},
         {0, 12000},
         {0, 10000},
         {0, 8000}},
        {"no sensor",
         SensorDependentValues{},
         {128, 46080},
         {0, 10250},
         {1, 20},
         {-40, 70},
         {0, 52428},
         {0, 0},
         {0, 0},
         {0, 10000}},
    };
    // Hysteresis, no-echo timeout and short-ping lock-out are the same for every row, so they are
    // checked against constants rather than the table; the row's text labels any failure.
    for (const Row& r : rows) {
        const EditLimits l = EditLimitsFor(r.sensor);
        EXPECT_EQ(l.distance, r.distance) << r.what;
        EXPECT_EQ(l.output, r.output) << r.what;
        EXPECT_EQ(l.sampleRate, r.sampleRate) << r.what;
        EXPECT_EQ(l.manualTemperature, r.manualTemperature) << r.what;
        EXPECT_EQ(l.thresholdTime, r.thresholdTime) << r.what;
        EXPECT_EQ(l.gainSwitchLp, r.gainSwitchLp) << r.what;
        EXPECT_EQ(l.lockOutLp, r.lockOutLp) << r.what;
        EXPECT_EQ(l.gainSwitchSp, r.gainSwitchSp) << r.what;
        EXPECT_EQ(l.hysteresis, (EditLimit{0, 75})) << r.what;
        EXPECT_EQ(l.noEchoTimeout, (EditLimit{1, 255})) << r.what;
        EXPECT_EQ(l.lockoutSp, (EditLimit{0, 2550})) << r.what;
    }
}

// The maximum is in microseconds: ticks times nanoseconds per tick, divided by 1000 with integer
// division. For 95 kHz, 65535 * 800 / 1000 = 52428, which matches the thresholdTime of the 95 kHz
// row above.
TEST(EditLimits, StepTimeMaximumIsTheLongestWordOfTicks) {
    // 65535 ticks of 0.8, 0.4 and 0.2 µs
    for (int32_t freq : {95, 150, 210}) {
        // Only the frequency is set, so the result must not depend on code, firmware or output
        // type.
        SensorDependentValues v;
        v.ModelFreq = freq;
        const int32_t tickNs = freq == 95 ? 800 : freq == 150 ? 400 : 200;
        EXPECT_EQ(EditLimitsFor(v).thresholdTime.max, 65535 * tickNs / 1000) << freq;
    }
}

// The same dual-ping 150 kHz record gives a lower minimum when the second argument is true (512
// against 768); a 95 kHz record with old firmware gives 1408.
TEST(EditLimits, DistanceMinimumFollowsTheCloseTargetCheck) {
    const SensorDependentValues dual = Record(102, 72, 150, false, false);
    EXPECT_EQ(DistanceMinimum(dual, false), 768);
    EXPECT_EQ(DistanceMinimum(dual, true), 512);
    EXPECT_EQ(DistanceMinimum(Record(101, 4, 95, false, false), false), 1408);
}

// PingInterval is 1e9 ns divided by rate times ns per tick: 8 Hz at 400 ns gives 1e9 / 3200 =
// 312500, and SampleRate inverts it back to 8. A rate of 0 gives 0 instead of dividing by zero.
// Blank or unparsable text reads as 0.
TEST(EditValues, Conversions) {
    // halves to the even neighbour
    EXPECT_EQ(EditValues::Thousandths(2.0005), 2000);
    EXPECT_EQ(EditValues::Thousandths(2.0015), 2002);
    EXPECT_EQ(EditValues::Thousandths(20.5), 20500);
    EXPECT_EQ(EditValues::Thousandths(0.0025), 2);
    EXPECT_EQ(EditValues::Number(" 12.5 "), 12.5);
    EXPECT_EQ(EditValues::Number(""), 0.0);
    EXPECT_EQ(EditValues::Number("abc"), 0.0);
    EXPECT_EQ(EditValues::TenMicroseconds(555), 56);
    EXPECT_EQ(EditValues::TenMicroseconds(554), 55);
    EXPECT_EQ(EditValues::PingInterval(8, 400), 312500);
    EXPECT_DOUBLE_EQ(EditValues::SampleRate(312500, 400), 8.0);
    EXPECT_EQ(EditValues::PingInterval(0, 400), 0);
    EXPECT_EQ(EditValues::TemperatureCount(20, false), 143);
    EXPECT_EQ(EditValues::TemperatureCount(20, true), 119);
}

// Bit 0 is no echo, bit 1 is far, bits 2 and 3 hold the mid-zone value (mid * 4), and bit 4 is
// close. The last row is 1 + 2*4 + 16 = 25. MidZonePosition passes 0 to 2 through and maps 3 to 2.
TEST(EditValues, DigitalOutputByte) {
    struct Row {
        bool noEcho, far;
        int mid;
        bool close;
        int32_t bits;
    };
    for (const Row& r : {Row{false, false, 0, false, 0}, Row{true, false, 0, false, 1},
                         Row{false, true, 0, false, 2}, Row{false, false, 1, false, 4},
                         Row{false, false, 2, false, 8}, Row{false, false, 3, false, 12},
                         Row{false, false, 0, true, 16}, Row{true, false, 2, true, 25}}) {
        EXPECT_EQ(EditValues::DigOuts(r.noEcho, r.far, r.mid, r.close), r.bits) << r.bits;
    }
    EXPECT_EQ(EditValues::MidZonePosition(0), 0);
    EXPECT_EQ(EditValues::MidZonePosition(1), 1);
    EXPECT_EQ(EditValues::MidZonePosition(2), 2);
    EXPECT_EQ(EditValues::MidZonePosition(3), 2);
}
} // namespace
