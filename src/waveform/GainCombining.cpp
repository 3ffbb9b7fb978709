/*
 * Splices a low-gain and a high-gain capture of one ping at the gain-switch sample. The array
 * overload works in place on the trace set, writing the combined slot from the pair of slots that
 * sits just below it.
 */
#include "waveform/GainCombining.h"

#include "base/KestaError.h"
#include "waveform/TraceSetup.h"

#include <algorithm>

int32_t GainSwitchIndex(const WaveformTrace& lowGain) {
    const int32_t count = lowGain.SampleCount();
    // Samples are numbered from 1, as SampleTimeUSec takes them; an empty trace gives 1 at once.
    for (int32_t n = 1; n <= count; ++n)
        if (SampleTimeUSec(lowGain, n) >= lowGain.GainSwitchUSec)
            return n;
    return count + 1;
}

WaveformTrace CombineGainTraces(const WaveformTrace& lowGain, const WaveformTrace& highGain) {
    WaveformTrace combined = lowGain;
    combined.EndUSec = highGain.EndUSec;
    combined.PointCount = highGain.PointCount;
    const int32_t switchIndex = GainSwitchIndex(lowGain);
    const int32_t last = std::min(lowGain.SampleCount(), highGain.SampleCount());
    // Indices are 1-based, hence n - 1. A switch index past last copies nothing, so the low-gain
    // samples stay.
    for (int32_t n = switchIndex; n <= last; ++n)
        combined.Samples[static_cast<size_t>(n - 1)] = highGain.Samples[static_cast<size_t>(n - 1)];
    return combined;
}

void CombineGainTraces(WaveformTraces& traces, int32_t target) {
    int32_t low = 0;
    if (target == TraceIndex::kShortCombined)
        low = TraceIndex::kShortLowGain;
    else if (target == TraceIndex::kLongCombined)
        low = TraceIndex::kLongLowGain;
    else
        throw KestaError(KestaError::kInvalidArgument,
                         QStringLiteral("Combined trace index must be 4 or 5, not %1").arg(target),
                         QStringLiteral("CombineGainTraces"));
    // The high-gain partner is read from the slot right after the low-gain one: 0 and 1 give 4, 2
    // and 3 give 5.
    traces[static_cast<size_t>(target)] =
        CombineGainTraces(traces[static_cast<size_t>(low)], traces[static_cast<size_t>(low + 1)]);
}
