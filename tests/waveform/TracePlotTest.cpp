/*
 * Tests how a trace becomes plot rows. Cases cover how many rows a class, zoom and extended range
 * show, and when short or untimed captures are hidden or corrected. They also cover how samples
 * map to volts and echo times to distances, and how the axes follow the drawn rows. Source and
 * Zoomed set only the fields a case varies. Most traces come from DefaultTimedTrace with flat
 * samples, so only timing and counts matter.
 */
#include "waveform/TracePlot.h"
#include "TraceFixtures.h"

#include <gtest/gtest.h>

namespace {

WaveformSource Source(int32_t freq, bool lowVoltage = false) {
    WaveformSource source;
    source.ModelFreq = freq;
    source.LowVoltage = lowVoltage;
    return source;
}

PlotOptions Zoomed(int32_t zoom, bool extendedRange = false) {
    PlotOptions options;
    options.Zoom = zoom;
    options.ExtendedRange = extendedRange;
    return options;
}

TEST(PlotDataRows, RowsShownByClassZoomAndExtendedRange) {
    const struct {
        const char* name;
        int32_t freq;
        bool lowVoltage;
        int32_t samples;
        int32_t zoom;
        bool extended;
        size_t rows;
    } cases[] = {
        {"95 full", 95, false, 1680, 100, false, 1400},
        {"95 half: 700.5 rounds to even", 95, false, 1680, 50, false, 700},
        {"95 extended", 95, false, 1680, 100, true, 1680},
        {"95 extended 33 %: 554.4 + 0.5", 95, false, 1680, 33, true, 555},
        {"95 extended 5 %: 84.5 rounds to even", 95, false, 1680, 5, true, 84},
        {"95 at the low end", 95, false, 1680, kZoomMin, false, 70},
        {"140 full stays at its 471", 140, false, 800, 100, false, 471},
        {"140 half: 235.5 + 0.5", 140, false, 800, 50, false, 236},
        {"140 extended changes nothing", 140, false, 800, 100, true, 471},
        {"150 full", 150, false, 800, 100, false, 800},
        {"150 half", 150, false, 800, 50, true, 400},
        {"210 full: every sample", 210, false, 400, 100, false, 400},
        {"210 low voltage: every sample sent", 210, true, 320, 100, false, 320},
        {"210 at the low end: 20.5 rounds to even", 210, false, 400, kZoomMin, false, 20},
        {"zoom below the slider", 150, false, 800, 0, false, 40},
        {"zoom above the slider", 150, false, 800, 150, false, 800},
    };
    // Rows are ZoomedPointCount of the points a class shows. At 95 kHz that is 1400, or 1680 with
    // extended range, so 50 % gives 700.5 → 700 and extended 33 % gives 554.4 + 0.5 → 555. 140 kHz
    // shows 471 of 800 with or without extended range. Zoom 0 gives 40 of 800, the low-end share,
    // and 150 is held at 800.
    for (const auto& c : cases) {
        const WaveformTrace trace =
            DefaultTimedTrace(c.freq, c.lowVoltage, FlatSamples(c.samples, 128));
        const TracePlot plot =
            PlotDataRows(trace, Source(c.freq, c.lowVoltage), Zoomed(c.zoom, c.extended));
        ASSERT_FALSE(plot.Hidden) << c.name;
        EXPECT_FALSE(plot.PointsCorrected) << c.name;
        EXPECT_EQ(plot.Rows.size(), c.rows) << c.name;
        // Rows are numbered from 1 without gaps, so the last Row equals the count.
        EXPECT_EQ(plot.Rows.back().Row, static_cast<int32_t>(c.rows)) << c.name;
    }
}

TEST(ZoomedPointCount, HalfRowAddedThenRoundedHalfToEven) {
    const struct {
        int32_t points;
        int32_t zoom;
        int32_t rows;
    } cases[] = {
        {1400, 50, 700}, // 700.5 → 700
        {15, 60, 10},    // 9.5 → 10
        {15, 100, 15},   // 15.5 would be a row past the end
        {10, 5, 2},      // 1 row is no line
        {2, 5, 2},       {1, 100, 1},
    };
    // Points × zoom % plus 0.5 is rounded half to even, then held to at most the points and to at
    // least 2 where two exist. So 15 at 60 % is 9 + 0.5 → 10, 10 at 5 % is 0.5 + 0.5 → 1 → 2, and
    // a single point stays 1.
    for (const auto& c : cases)
        EXPECT_EQ(ZoomedPointCount(c.points, c.zoom), c.rows) << c.points << " " << c.zoom;
}

TEST(PlotDataRows, ShortAndEmptyCaptures) {
    const struct {
        const char* name;
        int32_t freq;
        int32_t samples;
        bool hidden;
        bool corrected;
        size_t rows;
    } cases[] = {
        {"empty", 95, 0, true, false, 0},
        {"nine samples", 150, 9, true, false, 0},
        {"ten samples", 150, 10, false, true, 10},
        {"a broken-off 150 kHz capture", 150, 500, false, true, 500},
        {"fewer than 95 kHz shows", 95, 1000, false, true, 1000},
        {"odd count at full zoom", 95, 1001, false, true, 1001},
    };
    // A capture with fewer samples than its class shows is drawn sample by sample, with
    // PointsCorrected set. Below ten samples the plot is hidden instead.
    for (const auto& c : cases) {
        const TracePlot plot =
            PlotDataRows(DefaultTimedTrace(c.freq, false, FlatSamples(c.samples, 128)),
                         Source(c.freq), PlotOptions{});
        EXPECT_EQ(plot.Hidden, c.hidden) << c.name;
        EXPECT_EQ(plot.PointsCorrected, c.corrected) << c.name;
        EXPECT_EQ(plot.Rows.size(), c.rows) << c.name;
    }
    // A trace without timing (an unknown class) cannot be drawn against distance.
    WaveformTrace untimed;
    untimed.Samples = FlatSamples(400, 128);
    EXPECT_TRUE(PlotDataRows(untimed, Source(160), PlotOptions{}).Hidden);
}

TEST(SampleVolts, ScaledAndHeldWithinTheDetectorBand) {
    const struct {
        int32_t sample;
        bool lowVoltage;
        double volts;
    } cases[] = {
        {0, false, 1.0},   {51, false, 1.0},      {60, false, 1.176471}, {102, false, 2.0},
        {153, false, 3.0}, {204, false, 4.0},     {255, false, 4.0},     {300, false, 4.0},
        {-5, false, 1.0},  {0, true, 0.5},        {25, true, 0.5},       {85, true, 1.0},
        {170, true, 2.0},  {200, true, 2.352941}, {255, true, 2.5},
    };
    // Standard samples read as sample / 51 V held to 1–4 V (60 → 1.176471), and low-voltage
    // samples as sample / 85 V held to 0.5–2.5 V (200 → 2.352941). Out-of-range and negative
    // samples clamp to the band ends.
    for (const auto& c : cases)
        EXPECT_NEAR(SampleVolts(c.sample, c.lowVoltage), c.volts, 1e-6)
            << c.sample << " " << c.lowVoltage;
}

// X = (RangeCal in µs + t) × unit × 0.0003949574 × √(k × count + 223.15), k = 135 / 276.21
// (standard) or 600 / 1023 (low voltage); never below 0.
TEST(EchoDistance, TimeTemperatureRangeCalAndUnit) {
    const struct {
        const char* name;
        int32_t freq;
        bool lowVoltage;
        int32_t rangeCal;
        double temperature;
        double timeUSec;
        int unit;
        double distance;
    } cases[] = {
        {"-50 °C, inches", 95, false, 0, 0, 1000, 1, 5.899955},
        {"first 95 kHz sample", 95, false, 0, 0, 104, 1, 0.613595},
        {"last 95 kHz sample", 95, false, 0, 0, 39272, 1, 231.703034},
        {"RangeCal -125 ticks is -100 µs, cm", 95, false, -125, 150, 1000, 0, 15.545772},
        {"low voltage, RangeCal 250 ticks at 150 kHz, m", 150, true, 250, 100, 500, 3, 0.101043},
        {"feet", 150, false, 0, 200, 3000, 2, 1.768790},
        {"RangeCal past the sample: 0", 95, false, -2500, 150, 1000, 1, 0.0},
    };
    for (const auto& c : cases) {
        WaveformSource source = Source(c.freq, c.lowVoltage);
        source.RangeCal = c.rangeCal;
        source.TemperatureValue = c.temperature;
        // For the cm case, -125 ticks is -100 µs, so t is 900 µs. Count 150 gives √(150 × 135 /
        // 276.21 + 223.15) ≈ 17.218, and 900 × 2.54 × 0.0003949574 × 17.218 ≈ 15.546. In the last
        // case the offset passes the sample time and the distance is clamped to 0.
        EXPECT_NEAR(EchoDistance(c.timeUSec, source, c.unit), c.distance, 1e-6) << c.name;
    }
}

TEST(PlotDataRows, RowsCarryTimeDistanceAndVolts) {
    WaveformTrace trace;
    SetTraceTiming(trace, 150, false, 65, {250, 45000, 0, 0}, true); // 100 to 18000 µs
    trace.Samples = FlatSamples(800, 102);
    trace.Samples.front() = 204;
    trace.Samples.back() = 51;
    SetTraceThresholds(trace, 150, false, {8, 5, 3, 2, 3000, 4000, 5000}); // 1200, 1600, 2000 µs
    WaveformSource source = Source(150);
    source.TemperatureValue = 150;
    PlotOptions options;
    options.DistanceUnit = 0;

    // At count 150 in cm, each µs is 2.54 × 0.0003949574 × 17.218 ≈ 0.017273 cm, so 100 µs gives
    // 1.7273 and 18000 µs gives 310.915. Samples 204, 102 and 51 read 4, 2 and 1 V. The threshold
    // goes from level 8 (2.03 V) at the start to level 2 (1.41 V) at the end.
    const TracePlot plot = PlotDataRows(trace, source, options);
    ASSERT_EQ(plot.Rows.size(), 800u);
    const PlotRow& first = plot.Rows.front();
    EXPECT_EQ(first.Row, 1);
    EXPECT_NEAR(first.TimeUSec, 100.0, 1e-9);
    EXPECT_NEAR(first.Distance, 1.727308, 1e-6);
    EXPECT_NEAR(first.SignalVolts, 4.0, 1e-9);
    EXPECT_NEAR(first.ThresholdVolts, 2.03, 1e-6);
    const PlotRow& last = plot.Rows.back();
    EXPECT_EQ(last.Row, 800);
    EXPECT_NEAR(last.TimeUSec, 18000.0, 1e-6);
    EXPECT_NEAR(last.Distance, 310.915447, 1e-5);
    EXPECT_NEAR(last.SignalVolts, 1.0, 1e-9);
    EXPECT_NEAR(last.ThresholdVolts, 1.41, 1e-6);
    EXPECT_NEAR(plot.Rows[399].SignalVolts, 2.0, 1e-9);
    EXPECT_EQ(plot.Axes.XMin, first.Distance);
    EXPECT_EQ(plot.Axes.XMax, last.Distance);
}

// The span is the axis's business: the curve keeps its own first and last points.
TEST(PlotDataRows, AxisSpanLeavesTheCurveAlone) {
    const struct {
        const char* name;
        bool lowVoltage;
        int32_t sample;
        int32_t thresh1;
        double sampleVolts;
        double yMin;
        double yMax;
    } cases[] = {
        {"weak 5 V signal", false, 100, 8, 1.960784, 1.0, 4.0},
        {"strong 5 V signal", false, 250, 8, 4.0, 1.0, 4.0},
        {"weak 3 V signal", true, 100, 8, 1.176471, 0.5, 2.5},
        {"first stage off draws at 0 V", false, 100, 0, 1.960784, 0.0, 4.0},
    };
    for (const auto& c : cases) {
        WaveformTrace trace = DefaultTimedTrace(210, c.lowVoltage, FlatSamples(400, c.sample));
        SetTraceThresholds(trace, 210, c.lowVoltage, {c.thresh1, 5, 2, 1, 5000, 7500, 22000});
        const TracePlot plot = PlotDataRows(trace, Source(210, c.lowVoltage), PlotOptions{});
        ASSERT_EQ(plot.Rows.size(), 400u) << c.name;
        EXPECT_NEAR(plot.Rows.front().SignalVolts, c.sampleVolts, 1e-6) << c.name;
        EXPECT_NEAR(plot.Rows.back().SignalVolts, c.sampleVolts, 1e-6) << c.name;
        // The Y span is the detector band, 1–4 V or 0.5–2.5 V, while the curve keeps its own volts
        // (100 / 51 ≈ 1.96). With stage 1 off, the span starts at 0 so the 0 V threshold stays in
        // view.
        EXPECT_DOUBLE_EQ(plot.Axes.YMin, c.yMin) << c.name;
        EXPECT_DOUBLE_EQ(plot.Axes.YMax, c.yMax) << c.name;
    }
}

TEST(PlotDataRows, ZoomKeepsRowsAndShrinksTheDistanceAxis) {
    WaveformTrace trace = DefaultTimedTrace(95, false, FlatSamples(1680, 128));
    trace.Samples[599] = 240;
    const WaveformSource source = Source(95);
    const TracePlot full = PlotDataRows(trace, source, Zoomed(100));
    const TracePlot half = PlotDataRows(trace, source, Zoomed(50));
    ASSERT_EQ(half.Rows.size(), 700u);
    // The spike at index 599 lies within the 700 half-zoom rows. Those rows repeat the full plot's
    // times and volts, and only the X axis end moves to the last drawn row.
    for (size_t i : {size_t{0}, size_t{599}, size_t{699}}) {
        EXPECT_EQ(half.Rows[i].TimeUSec, full.Rows[i].TimeUSec) << i;
        EXPECT_EQ(half.Rows[i].SignalVolts, full.Rows[i].SignalVolts) << i;
    }
    EXPECT_EQ(half.Axes.XMin, full.Axes.XMin);
    EXPECT_EQ(half.Axes.XMax, half.Rows.back().Distance);
    EXPECT_LT(half.Axes.XMax, full.Axes.XMax);
}

TEST(DistanceAxisTitle, ByUnit) {
    // The unit numbers follow EchoDistance and the CSV headings: 0 cm, 1 inches, 2 feet, 3 metres.
    EXPECT_EQ(DistanceAxisTitle(0), "Distance, cm");
    EXPECT_EQ(DistanceAxisTitle(1), "Distance, in.");
    EXPECT_EQ(DistanceAxisTitle(2), "Distance, ft.");
    EXPECT_EQ(DistanceAxisTitle(3), "Distance, m");
}

} // namespace
