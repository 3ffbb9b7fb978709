/*
 * Checks how SetTraceTiming fills a trace's start, end and point count from the frequency class,
 * the low-voltage flag, the firmware, the sensor's own capture window and the ping length, and how
 * SampleTimeUSec spaces samples across that span. The window's start and end are judged apart: in
 * the blank long-ping case the start of 0 is kept, while the end of 0 fails its check and the
 * default 18676 µs stays. A class the code does not know clears all three fields.
 */
#include "waveform/TraceSetup.h"

#include <gtest/gtest.h>

namespace {

TEST(SetTraceTiming, DefaultsAndTheSensorsOwnWindow) {
    // Windows in Timer1 ticks: 1.25 ticks per µs at 95 kHz, 2.5 at 150, 5 at 210.
    const struct {
        const char* name;
        int32_t freq;
        bool lowVoltage;
        // On a 95 kHz sensor, firmware 59 ignores the window and firmware 60 uses it.
        int32_t fw;
        // Ticks in the order short-ping start, short-ping end, long-ping start, long-ping end; at
        // 95 kHz the long-ping 200 and 50000 give 160 and 40000 µs.
        CaptureWindowTicks window;
        bool shortPing;
        double start;
        double end;
        int32_t points;
    } cases[] = {
        {"95 old firmware ignores a window",
         95,
         false,
         59,
         {125, 25000, 125, 25000},
         true,
         104,
         39272,
         1680},
        {"95 short ping", 95, false, 60, {125, 25000, 200, 50000}, true, 100, 20000, 1680},
        {"95 long ping", 95, false, 60, {125, 25000, 200, 50000}, false, 160, 40000, 1680},
        {"140 default", 140, false, 59, {}, false, 70, 18676, 800},
        {"150 default", 150, false, 30, {}, true, 70, 18676, 800},
        {"150 short ping", 150, false, 65, {250, 60000, 0, 0}, true, 100, 24000, 800},
        {"150 long ping window blank", 150, false, 65, {250, 60000, 0, 0}, false, 0, 18676, 800},
        {"210 default", 210, false, 59, {}, true, 57, 9309.6, 400},
        {"210 low voltage default", 210, true, 59, {}, true, 57, 9755.2, 400},
        {"210 long ping", 210, false, 61, {0, 0, 500, 60000}, false, 100, 12000, 400},
        // Start must lie below 200 µs; end strictly between 10000 and 50000 µs.
        {"start at 200 µs", 95, false, 60, {250, 0, 0, 0}, true, 104, 39272, 1680},
        {"start just below", 95, false, 60, {249, 0, 0, 0}, true, 199.2, 39272, 1680},
        {"end at 10000 µs", 95, false, 60, {0, 12500, 0, 0}, true, 0, 39272, 1680},
        {"end just above 10000", 95, false, 60, {0, 12501, 0, 0}, true, 0, 10000.8, 1680},
        {"end at 50000 µs", 95, false, 60, {0, 62500, 0, 0}, true, 0, 39272, 1680},
        {"end just below 50000", 95, false, 60, {0, 62499, 0, 0}, true, 0, 49999.2, 1680},
        {"end at 60000 µs", 150, false, 60, {0, 150000, 0, 0}, true, 0, 18676, 800},
        {"210 end under 10000 µs", 210, false, 60, {0, 49000, 0, 0}, true, 0, 9309.6, 400},
    };
    for (const auto& c : cases) {
        WaveformTrace trace;
        trace.StartUSec = -1; // every field is written
        SetTraceTiming(trace, c.freq, c.lowVoltage, c.fw, c.window, c.shortPing);
        // Boundaries at 95 kHz: 249 ticks is 199.2 µs and is taken, while 250 is 200 µs and leaves
        // the default 104. An end of 12501 ticks is 10000.8 µs and is taken, while 12500 is
        // exactly 10000 and is refused.
        EXPECT_DOUBLE_EQ(trace.StartUSec, c.start) << c.name;
        EXPECT_DOUBLE_EQ(trace.EndUSec, c.end) << c.name;
        EXPECT_EQ(trace.PointCount, c.points) << c.name;
    }
}

TEST(SetTraceTiming, UnknownClassLeavesAnUntimedTrace) {
    WaveformTrace trace;
    // Prefilled with 95 kHz values, so the test sees them cleared rather than left in place.
    trace.StartUSec = 104;
    trace.EndUSec = 39272;
    trace.PointCount = 1680;
    SetTraceTiming(trace, 160, false, 65, {125, 25000, 125, 25000}, true);
    EXPECT_EQ(trace.StartUSec, 0.0);
    EXPECT_EQ(trace.EndUSec, 0.0);
    EXPECT_EQ(trace.PointCount, 0);
}

TEST(SampleTimeUSec, EvenSpacingFromStartToEnd) {
    WaveformTrace trace;
    SetTraceTiming(trace, 150, false, 65, {250, 45000, 0, 0}, true); // 100 to 18000 µs
    // 17900 µs over 799 gaps of 22.403004 µs.
    const struct {
        // Sample numbers start at 1: sample 1 is StartUSec, 800 is EndUSec, and 400 is 100 + 399 ×
        // 22.403004.
        int32_t sample;
        double time;
    } cases[] = {{1, 100.0}, {2, 122.403004}, {400, 9038.798498}, {800, 18000.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(SampleTimeUSec(trace, c.sample), c.time, 1e-6) << c.sample;
}

} // namespace
