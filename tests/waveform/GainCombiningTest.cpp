/*
 * Tests the merging of a low-gain and a high-gain capture into one trace. GainTrace gives a trace
 * the default timing of a class, flat samples and a switch time. The distinct kLow and kHigh
 * values therefore show which capture each merged sample came from. GainSwitchIndex returns the
 * 1-based first sample at or after the switch. CombineGainTraces takes low gain before that sample
 * and high gain from it, on two traces or in place within a WaveformTraces set.
 */
#include "waveform/GainCombining.h"
#include "TraceFixtures.h"
#include "base/KestaError.h"
#include "waveform/TracePlot.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kLow = 10;
constexpr int32_t kHigh = 200;

// Samples are filled after the timing is set, so their count matches the PointCount for the class.
WaveformTrace GainTrace(int32_t freq, int32_t value, int32_t gainSwitchUSec) {
    WaveformTrace trace = DefaultTimedTrace(freq, false, {});
    trace.Samples = FlatSamples(trace.PointCount, value);
    trace.GainSwitchUSec = gainSwitchUSec;
    return trace;
}

// The first sample whose time start + (n - 1) × spacing reaches the switch time.
TEST(GainSwitchIndex, FirstSampleAtOrAfterTheSwitch) {
    const struct {
        int32_t freq;
        int32_t switchUSec;
        int32_t index;
    } cases[] = {
        {95, 0, 1},        {95, 104, 1},
        {95, 105, 2},      {95, 3520, 148},   // sample 147 at 3509.9 µs, 148 at 3533.2 µs
        {95, 39271, 1680}, {95, 39300, 1681}, // after the last sample: none switches
        {150, 2000, 84},                      // sample 83 at 1979.5 µs, 84 at 2002.8 µs
        {210, 1000, 42},                      // sample 41 at 984.6 µs, 42 at 1007.8 µs
    };
    // At 95 kHz sample n lies at 104 + (n - 1) × 23.328 µs, so a switch at 105 µs already passes
    // sample 1 and gives 2. A switch after the last sample (39272 µs) gives 1681, one past the
    // count, so no sample switches.
    for (const auto& c : cases)
        EXPECT_EQ(GainSwitchIndex(GainTrace(c.freq, kLow, c.switchUSec)), c.index)
            << c.freq << " " << c.switchUSec;
}

TEST(GainSwitchIndex, EmptyTraceHasNothingToSwitch) {
    WaveformTrace empty = GainTrace(95, kLow, 3520);
    empty.Samples.clear();
    // With zero samples, 1 is count + 1, the same no-switch answer as a switch after the last
    // sample.
    EXPECT_EQ(GainSwitchIndex(empty), 1);
}

TEST(CombineGainTraces, LowGainBeforeTheSwitchHighGainFromIt) {
    const struct {
        int32_t switchUSec;
        int32_t firstHigh; // sample number; count + 1 when all stay low
    } cases[] = {{3520, 148}, {0, 1}, {39300, 1681}};
    for (const auto& c : cases) {
        const WaveformTrace combined =
            CombineGainTraces(GainTrace(95, kLow, c.switchUSec), GainTrace(95, kHigh, 0));
        ASSERT_EQ(combined.SampleCount(), 1680);
        // ASSERT stops at the first wrong sample rather than reporting up to 1680 failures.
        // Switching at 0 µs makes every sample high gain, and at 39300 µs every sample stays low.
        for (int32_t n = 1; n <= 1680; ++n)
            ASSERT_EQ(combined.Samples[static_cast<size_t>(n - 1)], n < c.firstHigh ? kLow : kHigh)
                << "switch " << c.switchUSec << " sample " << n;
    }
}

TEST(CombineGainTraces, TimingThresholdsAndSwitchFromTheRightSide) {
    WaveformTrace low = GainTrace(95, kLow, 3520);
    low.ThresholdVolts = {2.03, 1.67, 1.46, 1.25};
    low.ThresholdStepUSec = {3520, 5200, 7040};
    WaveformTrace high = GainTrace(95, kHigh, 999);
    high.StartUSec = 90;
    high.EndUSec = 30000;
    high.PointCount = 1500;
    high.ThresholdVolts = {3, 3, 3, 3};
    high.ThresholdStepUSec = {1, 2, 3};

    const WaveformTrace combined = CombineGainTraces(low, high);
    // The start of 104 µs is the low trace's, but the end of 30000 µs and the point count of 1500
    // match only the high trace. The thresholds, step times and switch time match the low trace.
    EXPECT_EQ(combined.StartUSec, 104.0);
    EXPECT_EQ(combined.EndUSec, 30000.0);
    EXPECT_EQ(combined.PointCount, 1500);
    EXPECT_EQ(combined.ThresholdVolts, low.ThresholdVolts);
    EXPECT_EQ(combined.ThresholdStepUSec, low.ThresholdStepUSec);
    EXPECT_EQ(combined.GainSwitchUSec, 3520);
}

TEST(CombineGainTraces, MismatchedCapturesAreNeverReadPastTheirEnd) {
    const WaveformTrace low = GainTrace(95, kLow, 0); // switches at once
    WaveformTrace shortHigh = GainTrace(95, kHigh, 0);
    shortHigh.Samples.resize(100);
    // The result is as long as the low trace. Past the 100 high-gain samples, the low-gain values
    // stay, from index 100 on.
    const WaveformTrace combined = CombineGainTraces(low, shortHigh);
    ASSERT_EQ(combined.SampleCount(), 1680);
    EXPECT_EQ(combined.Samples[99], kHigh);
    EXPECT_EQ(combined.Samples[100], kLow);

    WaveformTrace shortLow = low;
    shortLow.Samples.resize(50);
    // A 50-sample low trace caps the result at 50 samples, all high gain because the switch is at
    // 0 µs.
    EXPECT_EQ(CombineGainTraces(shortLow, GainTrace(95, kHigh, 0)).Samples, FlatSamples(50, kHigh));

    WaveformTrace emptyLow = low;
    emptyLow.Samples.clear();
    EXPECT_TRUE(CombineGainTraces(emptyLow, GainTrace(95, kHigh, 0)).Samples.empty());
}

// The switch lies at sample 148; at 5 % zoom only 70 rows of the low-gain trace are drawn.
// Whatever was drawn before, the combined trace switches at the switch time.
TEST(CombineGainTraces, SameResultWhateverTheZoom) {
    WaveformTraces traces;
    traces[TraceIndex::kShortLowGain] = GainTrace(95, kLow, 3520);
    traces[TraceIndex::kShortHighGain] = GainTrace(95, kHigh, 0);
    WaveformSource source;
    source.ModelFreq = 95;

    WaveformTrace first;
    for (int32_t zoom : {kZoomMin, 50, kZoomMax}) {
        PlotOptions options;
        options.Zoom = zoom;
        const TracePlot lowPlot = PlotDataRows(traces[TraceIndex::kShortLowGain], source, options);
        ASSERT_FALSE(lowPlot.Hidden);
        // Combining after each plot checks that the result does not depend on which zoom was drawn
        // last.
        CombineGainTraces(traces, TraceIndex::kShortCombined);
        const WaveformTrace& combined = traces[TraceIndex::kShortCombined];
        if (zoom == kZoomMin) {
            EXPECT_LT(lowPlot.Rows.size(), 148u); // the switch is off the drawn part
            first = combined;
        }
        EXPECT_EQ(combined, first) << zoom;
        const TracePlot combinedPlot = PlotDataRows(combined, source, options);
        // kLow of 10 reads as the 1.0 V floor, so at every zoom the first row comes from low gain.
        EXPECT_NEAR(combinedPlot.Rows.front().SignalVolts, 1.0, 1e-9) << zoom; // low gain
    }
    // Index 147 is sample 148, the first at or after 3520 µs.
    EXPECT_EQ(first.Samples[146], kLow);
    EXPECT_EQ(first.Samples[147], kHigh);
}

TEST(CombineGainTraces, ByIndexShortIntoFourLongIntoFive) {
    WaveformTraces traces;
    traces[0] = GainTrace(150, 1, 2000);
    traces[1] = GainTrace(150, 2, 0);
    traces[2] = GainTrace(150, 3, 70);
    traces[3] = GainTrace(150, 4, 0);
    // Target 4 merges slots 0 and 1, and target 5 merges slots 2 and 3. At 150 kHz a 2000 µs
    // switch falls on sample 84. A 70 µs switch equals the first sample time, so the long trace is
    // high gain from sample 1.
    CombineGainTraces(traces, 4);
    CombineGainTraces(traces, 5);
    EXPECT_EQ(traces[4].Samples[82], 1); // short switch at sample 84
    EXPECT_EQ(traces[4].Samples[83], 2);
    EXPECT_EQ(traces[5].Samples[0], 4);  // long switch at the first sample
    EXPECT_EQ(traces[0].Samples[83], 1); // the sources stay as captured
    EXPECT_EQ(traces[2].Samples[0], 3);

    // Each of these targets, negative, a source slot or past the end, must throw KestaError with
    // kInvalidArgument.
    for (int32_t target : {-1, 0, 3, 6}) {
        try {
            CombineGainTraces(traces, target);
            ADD_FAILURE() << "target " << target << " accepted";
        } catch (const KestaError& e) {
            EXPECT_EQ(e.Number(), KestaError::kInvalidArgument) << target;
        }
    }
}

} // namespace
