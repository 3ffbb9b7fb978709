/*
 * Turns a frequency class, a sensor's stored capture window and its threshold settings into the
 * timing and threshold staircase a WaveformTrace carries, then answers per-sample questions from
 * it. SetTraceTiming and SetTraceThresholds write the trace's fields, while SampleTimeUSec and
 * ThresholdVoltsAt only read them, so both setters must run before any row is worked out.
 * ThreshTimeString formats a stage time in ticks for display without touching a trace.
 */
#include "waveform/TraceSetup.h"

#include "core/DisplayTables.h"
#include "sensitivity/ThresholdModule.h"
#include "waveform/WaveformFrequencies.h"

#include <algorithm>

namespace {
constexpr double kLatestStartUSec = 200.0;
constexpr double kEarliestEndUSec = 10000.0;
constexpr double kLatestEndUSec = 50000.0;
// Beyond the longest capture window of any class, so an off stage never takes over.
constexpr double kOffStageUSec = 200000.0;

struct Stage {
    double volts;
    double stepUSec;
};
} // namespace

void SetTraceTiming(WaveformTrace& trace, int32_t modelFreq, bool lowVoltage, int32_t fwVersion,
                    const CaptureWindowTicks& window, bool shortPing) {
    const WaveformFrequency* freq = FindWaveformFrequency(modelFreq);
    if (!freq) {
        trace.StartUSec = 0.0;
        trace.EndUSec = 0.0;
        trace.PointCount = 0;
        return;
    }
    trace.StartUSec = freq->StartUSec;
    trace.EndUSec = lowVoltage ? freq->EndUSecLowVoltage : freq->EndUSec;
    trace.PointCount = freq->PointCount;
    // Below firmware 60 the window fields are ignored and the class defaults stay.
    if (fwVersion < 60)
        return;
    // A blank or garbled EEPROM value must not move the curve: only values within reach of a
    // real capture window are taken.
    const double start = (shortPing ? window.SpStartTime : window.LpStartTime) / freq->TicksPerUSec;
    const double end = (shortPing ? window.SpEndTime : window.LpEndTime) / freq->TicksPerUSec;
    // A zeroed window passes this test (0 < 200), so the start moves to 0 µs, while its end of 0
    // fails the next test and keeps the default.
    if (start < kLatestStartUSec)
        trace.StartUSec = start;
    if (end > kEarliestEndUSec && end < kLatestEndUSec)
        trace.EndUSec = end;
}

void SetTraceThresholds(WaveformTrace& trace, int32_t modelFreq, bool lowVoltage,
                        const ThresholdSet& thresholds) {
    const WaveformFrequency* freq = FindWaveformFrequency(modelFreq);
    const auto stage = [&](int32_t index, int32_t ticks) {
        // The ternary keeps freq from being dereferenced when it is null: an off stage or unknown
        // class never reaches the division.
        const bool off = index == 0 || !freq;
        return Stage{GetThresholdVoltage(index, lowVoltage),
                     off ? kOffStageUSec : ticks / freq->TicksPerUSec};
    };
    Stage later[] = {stage(thresholds.Thresh2, thresholds.Thresh2Time),
                     stage(thresholds.Thresh3, thresholds.Thresh3Time),
                     stage(thresholds.Thresh4, thresholds.Thresh4Time)};
    // Stages given out of order take over in time order; at equal times the higher stage wins.
    std::stable_sort(std::begin(later), std::end(later),
                     [](const Stage& a, const Stage& b) { return a.stepUSec < b.stepUSec; });
    // Level 1 has no step time of its own; it holds from time 0 until the earliest of the sorted
    // steps.
    trace.ThresholdVolts[0] = GetThresholdVoltage(thresholds.Thresh1, lowVoltage);
    for (size_t k = 0; k < 3; ++k) {
        trace.ThresholdVolts[k + 1] = later[k].volts;
        trace.ThresholdStepUSec[k] = later[k].stepUSec;
    }
}

double SampleTimeUSec(const WaveformTrace& trace, int32_t sample) {
    if (trace.PointCount < 2)
        return trace.StartUSec;
    // Start 100, end 10100 and PointCount 1001 give a spacing of 10 µs, so sample 1 lies at 100 µs
    // and sample 3 at 120 µs.
    const double spacing = (trace.EndUSec - trace.StartUSec) / (trace.PointCount - 1);
    return trace.StartUSec + (sample - 1) * spacing;
}

double ThresholdVoltsAt(const WaveformTrace& trace, double timeUSec) {
    size_t level = 0;
    // Counts the steps already reached: with steps at 500, 2000 and 200000 µs, a time of 2500 µs
    // ends at level 2, the third voltage.
    while (level < trace.ThresholdStepUSec.size() && timeUSec >= trace.ThresholdStepUSec[level])
        ++level;
    return trace.ThresholdVolts[level];
}

QString ThreshTimeString(int32_t modelFreq, int32_t ticks) {
    // Milliseconds per Timer1 tick: 0.8 µs at 95 kHz, 0.4 at 140 and 150 kHz, 0.2 for any other
    // class; 4400 ticks at 95 kHz give " at 3.520 mSec.".
    double msPerTick = 0.0002;
    if (modelFreq == 95)
        msPerTick = 0.0008;
    else if (modelFreq == 140 || modelFreq == 150)
        msPerTick = 0.0004;
    return QStringLiteral(" at ") +
           DisplayTables::FormatNumber(ticks * msPerTick, QStringLiteral("###.000")) +
           QStringLiteral(" mSec.");
}
