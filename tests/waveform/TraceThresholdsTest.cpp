#include "TraceFixtures.h"
#include "waveform/TracePlot.h"
#include "waveform/TraceSetup.h"
#include "waveform/WaveformPresets.h"

#include <array>
#include <gtest/gtest.h>

namespace {

// Volts of the threshold table: 1 → 1.25, 2 → 1.41, 3 → 1.46, 4 → 1.56, 5 → 1.67, 7 → 1.88,
// 8 → 2.03, 9 → 2.08, 10 → 2.19, 13 → 2.50, 18 → 2.97; 0 (off) → 0.
TEST(SetTraceThresholds, LevelsAndStepTimes) {
    const struct {
        const char* name;
        int32_t freq;
        bool lowVoltage;
        ThresholdSet set;
        std::array<double, 4> volts;
        std::array<double, 3> steps;
    } cases[] = {
        {"95 Normal",
         95,
         false,
         {8, 5, 3, 1, 4400, 6500, 8800},
         {2.03, 1.67, 1.46, 1.25},
         {3520, 5200, 7040}},
        {"150 Very Low",
         150,
         false,
         {18, 13, 8, 7, 5000, 7500, 20000},
         {2.97, 2.50, 2.03, 1.88},
         {2000, 3000, 8000}},
        {"210 Low",
         210,
         false,
         {13, 8, 4, 2, 7500, 15000, 22000},
         {2.50, 2.03, 1.56, 1.41},
         {1500, 3000, 4400}},
        {"140 Normal",
         140,
         false,
         {8, 5, 3, 2, 3000, 4000, 5000},
         {2.03, 1.67, 1.46, 1.41},
         {1200, 1600, 2000}},
        {"95 Very High: two stages off",
         95,
         false,
         {4, 1, 0, 0, 4400, 53000, 53000},
         {1.56, 1.25, 0, 0},
         {3520, 200000, 200000}},
        {"an off stage between two on",
         95,
         false,
         {8, 5, 0, 3, 4400, 6500, 8800},
         {2.03, 1.67, 1.46, 0},
         {3520, 7040, 200000}},
        {"times out of order",
         150,
         false,
         {10, 5, 7, 9, 3000, 1000, 2000},
         {2.19, 1.88, 2.08, 1.67},
         {400, 800, 1200}},
        {"low voltage scale",
         150,
         true,
         {8, 5, 3, 2, 3000, 4000, 5000},
         {1.218, 1.002, 0.876, 0.846},
         {1200, 1600, 2000}},
        {"unknown class: level 1 only",
         160,
         false,
         {8, 5, 3, 2, 3000, 4000, 5000},
         {2.03, 1.67, 1.46, 1.41},
         {200000, 200000, 200000}},
    };
    for (const auto& c : cases) {
        WaveformTrace trace;
        SetTraceThresholds(trace, c.freq, c.lowVoltage, c.set);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(trace.ThresholdVolts[k], c.volts[k], 1e-6) << c.name << " level " << k + 1;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(trace.ThresholdStepUSec[k], c.steps[k], 1e-9) << c.name << " step " << k;
    }
}

TEST(ThresholdVoltsAt, TheLevelInForceAtATime) {
    WaveformTrace trace; // 95 Normal: 2.03, then 1.67 from 3520, 1.46 from 5200, 1.25 from 7040
    SetTraceThresholds(trace, 95, false, {8, 5, 3, 1, 4400, 6500, 8800});
    const struct {
        double time;
        double volts;
    } cases[] = {{-50, 2.03},  {0, 2.03},    {3519.9, 2.03}, {3520, 1.67},  {5199.9, 1.67},
                 {5200, 1.46}, {7040, 1.25}, {39272, 1.25},  {500000, 1.25}};
    for (const auto& c : cases)
        EXPECT_NEAR(ThresholdVoltsAt(trace, c.time), c.volts, 1e-6) << c.time;
}

TEST(ThresholdVoltsAt, StagesTakingOverTogetherShowTheLaterStage) {
    WaveformTrace trace; // stages 2 and 3 both at 3520 µs, stage 4 at 7040 µs
    SetTraceThresholds(trace, 95, false, {8, 5, 3, 1, 4400, 4400, 8800});
    EXPECT_NEAR(ThresholdVoltsAt(trace, 3519), 2.03, 1e-6);
    EXPECT_NEAR(ThresholdVoltsAt(trace, 3520), 1.46, 1e-6);
    EXPECT_NEAR(ThresholdVoltsAt(trace, 7040), 1.25, 1e-6);
}

// The drawn staircase of a preset: the row where each level takes over is the first whose
// sample time (start + (row - 1) × spacing) has reached the level's step time.
TEST(ThresholdStaircase, RowsWhereAPresetsLevelsTakeOver) {
    const struct {
        const char* name;
        int32_t freq;
        int32_t preset;
        // (last row of a level, its volts, volts of the next row)
        std::array<std::array<double, 3>, 3> changes;
    } cases[] = {
        // 95 Normal; steps 3520, 5200, 7040 µs; rows 104 + (n - 1) × 23.328 µs.
        {"95 Normal", 95, 2, {{{147, 2.03, 1.67}, {219, 1.67, 1.46}, {298, 1.46, 1.25}}}},
        // 210 Normal {8, 5, 2, 1, 5000, 7500, 22000}; steps 1000, 1500, 4400 µs;
        // rows 57 + (n - 1) × 23.189 µs.
        {"210 Normal", 210, 2, {{{41, 2.03, 1.67}, {63, 1.67, 1.41}, {188, 1.41, 1.25}}}},
        // 150 High {8, 4, 2, 1, 3000, 4000, 16000}; steps 1200, 1600, 6400 µs;
        // rows 70 + (n - 1) × 23.287 µs.
        {"150 High", 150, 1, {{{49, 2.03, 1.56}, {66, 1.56, 1.41}, {272, 1.41, 1.25}}}},
    };
    for (const auto& c : cases) {
        WaveformTrace trace = DefaultTimedTrace(c.freq, false, {});
        trace.Samples = FlatSamples(trace.PointCount, 0);
        SetTraceThresholds(trace, c.freq, false, GetSensitivities(c.freq)[c.preset]);
        WaveformSource source;
        source.ModelFreq = c.freq;
        const TracePlot plot = PlotDataRows(trace, source, PlotOptions{});
        for (const auto& change : c.changes) {
            const auto row = static_cast<size_t>(change[0]);
            ASSERT_LT(row, plot.Rows.size()) << c.name;
            EXPECT_NEAR(plot.Rows[row - 1].ThresholdVolts, change[1], 1e-6) << c.name << row;
            EXPECT_NEAR(plot.Rows[row].ThresholdVolts, change[2], 1e-6) << c.name << row + 1;
        }
        EXPECT_NEAR(plot.Rows.front().ThresholdVolts, 2.03, 1e-6) << c.name;
    }
}

// A sensor may hold stage times of 0: those stages are in force from the first sample on, and
// the first row already shows the last of them, not stage 1 stepping down row by row.
TEST(ThresholdStaircase, StagesDueBeforeTheFirstSampleRuleFromRowOne) {
    WaveformTrace trace = DefaultTimedTrace(95, false, FlatSamples(1680, 0));
    SetTraceThresholds(trace, 95, false, {8, 5, 3, 1, 0, 0, 8800}); // 0, 0, 7040 µs
    WaveformSource source;
    source.ModelFreq = 95;
    const TracePlot plot = PlotDataRows(trace, source, PlotOptions{});
    ASSERT_EQ(plot.Rows.size(), 1400u);
    EXPECT_NEAR(plot.Rows[0].ThresholdVolts, 1.46, 1e-6);
    EXPECT_NEAR(plot.Rows[1].ThresholdVolts, 1.46, 1e-6);
    EXPECT_NEAR(plot.Rows[297].ThresholdVolts, 1.46, 1e-6); // row 298 at 7032.5 µs
    EXPECT_NEAR(plot.Rows[298].ThresholdVolts, 1.25, 1e-6); // row 299 at 7055.8 µs
}

TEST(ThreshTimeString, StageTimeInMilliseconds) {
    const struct {
        int32_t freq;
        int32_t ticks;
        const char* text;
    } cases[] = {
        {95, 4400, " at 3.520 mSec."},  {150, 5000, " at 2.000 mSec."},
        {140, 5000, " at 2.000 mSec."}, {210, 22000, " at 4.400 mSec."},
        {95, 625, " at .500 mSec."}, // the picture has no mandatory digit before the point
        {160, 5000, " at 1.000 mSec."}, {95, 53000, " at 42.400 mSec."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThreshTimeString(c.freq, c.ticks), QLatin1String(c.text)) << c.freq << c.ticks;
}

} // namespace
