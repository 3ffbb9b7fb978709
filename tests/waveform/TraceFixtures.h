#pragma once

#include "waveform/TraceSetup.h"
#include "waveform/WaveformTrace.h"

#include <cstdint>
#include <vector>

// A trace with the default timing of a frequency class (firmware before 60, so no window of
// its own) holding the given samples.
inline WaveformTrace DefaultTimedTrace(int32_t modelFreq, bool lowVoltage,
                                       std::vector<int32_t> samples) {
    WaveformTrace trace;
    SetTraceTiming(trace, modelFreq, lowVoltage, 59, CaptureWindowTicks{}, false);
    trace.Samples = std::move(samples);
    return trace;
}

inline std::vector<int32_t> FlatSamples(int32_t count, int32_t value) {
    return std::vector<int32_t>(static_cast<size_t>(count), value);
}

// Default sample spacing, worked out from the frequency table by hand:
// 95 kHz (39272 - 104) / 1679, 150 kHz (18676 - 70) / 799, 210 kHz (9309.6 - 57) / 399.
inline constexpr double kSpacing95 = 23.328171530673;
inline constexpr double kSpacing150 = 23.286608260325;
inline constexpr double kSpacing210 = 23.189473684211;
