#pragma once

#include "waveform/WaveformTrace.h"

#include <cstdint>

// Sensors of firmware 60 and later capture each ping twice, at low and at high receiver gain;
// the combined trace shows what the detector works on: low gain until the gain switch, high
// gain from there on.

// The first sample (from 1) whose time has reached the trace's GainSwitchUSec, searched over
// every sample the trace holds, so the answer does not depend on what is shown. SampleCount() + 1
// when the switch comes after the last sample (the whole capture is low gain).
int32_t GainSwitchIndex(const WaveformTrace& lowGain);

// A trace of as many samples as the low-gain one: low-gain samples before its gain-switch index,
// high-gain samples from it on. Start time, thresholds and gain-switch time come from the low-gain
// trace, end time and point count from the high-gain one. Where the high-gain capture is shorter
// the low-gain sample stays, so a mismatched pair is never read past its end.
WaveformTrace CombineGainTraces(const WaveformTrace& lowGain, const WaveformTrace& highGain);

// Builds trace 4 from traces 0 and 1 (short pings) or trace 5 from traces 2 and 3 (long pings).
// Any other target is refused with KestaError::kInvalidArgument.
void CombineGainTraces(WaveformTraces& traces, int32_t target);
