/*
 * Checks the tables kept per frequency class: the ignore time after communication in milliseconds,
 * its conversion into whole units, and that each known class's tick length matches the sensor's
 * timer conversion.
 */
#include "waveform/WaveformFrequencies.h"
#include "sensor/OndoModule.h"

#include <gtest/gtest.h>

namespace {

TEST(WaveformFrequencies, IgnoreTimeByClass) {
    const struct {
        int32_t freq;
        int32_t ms;
    } cases[] = {{95, 1600}, {140, 1000}, {150, 1000}, {210, 600}, {160, 1600}, {0, 1600}};
    // 160 and 0 are not known classes, yet they get the same 1600 ms as 95.
    for (const auto& c : cases)
        EXPECT_EQ(GetIgnoreCommTime(c.freq), c.ms) << c.freq;
}

TEST(WaveformFrequencies, IgnoreTimeInSilenceUnits) {
    const struct {
        double ms;
        int32_t units;
    } cases[] = {
        {1600.0, 31250}, {1000.0, 19531}, {600.0, 11719},  // 19531.25 down, 11718.75 up
        {15.0, 293},                                       // 292.97: the selected sensor's pause
        {0.0, 0},        {-20.0, 0},      {5000.0, 65535}, // 97656 does not fit the command
    };
    // Each expected value is the milliseconds divided by 0.0512, rounded to nearest and clamped to
    // 0..65535.
    for (const auto& c : cases)
        EXPECT_EQ(IgnoreCommUnits(c.ms), c.units) << c.ms;
}

TEST(WaveformFrequencies, TickLengthAgreesWithTheSensorConversions) {
    for (int32_t freq : {95, 140, 150, 210}) {
        const WaveformFrequency* row = FindWaveformFrequency(freq);
        ASSERT_NE(row, nullptr) << freq;
        EXPECT_DOUBLE_EQ(1.0 / row->TicksPerUSec, OndoModule::Timer1UnitsToUSec(1, freq)) << freq;
    }
    EXPECT_EQ(FindWaveformFrequency(160), nullptr);
}

} // namespace
