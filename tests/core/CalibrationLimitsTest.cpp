/*
 * Checks the pure functions in CalibrationLimits. They give the full-scale calibration range and
 * default for a firmware version and output type, clamp calibration steps to that range, keep the
 * temperature correction within a signed byte, and build the warning and output texts.
 */
#include "core/CalibrationLimits.h"

#include <gtest/gtest.h>

namespace {
using namespace CalibrationLimits;

// In these cases firmware 60 and up gives 3482 to 4095 and firmware 59 and below gives 900 to
// 1023, whatever the output flags. Only the default depends on the current and dual flags.
TEST(CalibrationLimits, FullScaleLimitsAndDefaultFollowTheSensor) {
    struct Case {
        int32_t fw;
        bool current;
        bool dual;
        int64_t min, max;
        int32_t def;
    };
    const Case cases[] = {
        {60, false, false, 3482, 4095, 3800}, {72, false, true, 3482, 4095, 3800},
        {60, true, true, 3482, 4095, 3945},   {65, true, false, 3482, 4095, 3885},
        {59, true, true, 900, 1023, 935},     {50, false, false, 900, 1023, 935},
    };
    for (const Case& c : cases) {
        const OutputCalibration o = ForOutput(c.fw, c.current, c.dual);
        EXPECT_EQ(o.range.name, "CalVal10V");
        EXPECT_EQ(o.range.min, c.min) << c.fw;
        EXPECT_EQ(o.range.max, c.max) << c.fw;
        EXPECT_EQ(o.defaultValue, c.def) << c.fw << c.current << c.dual;
        // Each default must lie inside its own range.
        EXPECT_TRUE(o.range.Holds(o.defaultValue));
    }
}

TEST(CalibrationLimits, StepsStopAtTheEnds) {
    const OutputCalibration fw60 = ForOutput(60, false, false);
    const OutputCalibration fw50 = ForOutput(50, false, false);
    struct Case {
        // Refers to the calibrations made above, which outlive the table.
        const OutputCalibration& c;
        int32_t value, delta, expected;
    };
    // Stepped clamps the result to the range. 4090 plus a coarse step stops at 4095, and a value
    // already outside the range lands on the nearest end, as 1000 goes to 3482.
    const Case cases[] = {
        {fw60, 4090, kCoarseStep, 4095},
        {fw60, 4095, kCoarseStep, 4095},
        {fw60, 4094, kFineStep, 4095},
        {fw60, 3490, -kCoarseStep, 3482},
        {fw60, 3800, -kFineStep, 3799},
        {fw50, 905, -kCoarseStep, 900},
        {fw50, 900, -kCoarseStep, 900},
        {fw50, 1020, kCoarseStep, 1023},
        // A unit that holds a count outside its range is brought inside by the first step.
        {fw60, 1000, kCoarseStep, 3482},
        {fw50, 4000, -kFineStep, 1023},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stepped(c.c, c.value, c.delta), c.expected) << c.value << " + " << c.delta;
}

TEST(CalibrationLimits, TemperatureCorrectionStaysInItsSignedByte) {
    // The correction is clamped to -128 to 127, so a step past either end leaves it at that end.
    EXPECT_EQ(SteppedTemperatureCal(126, 1), 127);
    EXPECT_EQ(SteppedTemperatureCal(127, 1), 127);
    EXPECT_EQ(SteppedTemperatureCal(-127, -1), -128);
    EXPECT_EQ(SteppedTemperatureCal(-128, -1), -128);
    EXPECT_EQ(SteppedTemperatureCal(0, -1), -1);
    EXPECT_FALSE(TemperatureCalRange().Holds(128));
    EXPECT_FALSE(TemperatureCalRange().Holds(-129));
    // The message has the form "name = value is outside min to max".
    EXPECT_EQ(OutOfRange(TemperatureCalRange(), 200),
              "TemperatureCal = 200 is outside -128 to 127");
}

TEST(CalibrationLimits, WarningAndOutputTexts) {
    EXPECT_EQ(WarningTitle(true), "Calibrate Current Warning");
    EXPECT_EQ(WarningTitle(false), "Calibrate Voltage Warning");
    // The texts are compared character for character, so any change to their wording or spacing
    // shows up here.
    EXPECT_EQ(WarningText(false, false), "Warning - Calibrating the voltage will change the "
                                         "output  temporarily for the sensor which is on line.");
    // With both flags set, "and select Linear Mode" is added to the warning.
    EXPECT_EQ(WarningText(true, true),
              "Warning - Calibrating the current will change the output  and select Linear Mode "
              "temporarily for the sensor which is on line.");
    // A current output reports 20 mA and a voltage output reports 10 Volts.
    EXPECT_EQ(OutputText(3, true), "Sensor 3 is outputting 20 mA.");
    EXPECT_EQ(OutputText(12, false), "Sensor 12 is outputting 10 Volts.");
}
} // namespace
