#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One captured or recalled echo waveform with the timing and the detection thresholds it is
// drawn against. Rows, samples and gain-switch indexes are counted from 1 as users and files
// count them: sample n is Samples[n - 1].
struct WaveformTrace {
    // Time after the transmit pulse of the first and of the last sample.
    double StartUSec = 0.0;
    double EndUSec = 0.0;
    // Samples that StartUSec to EndUSec spans. It sets the sample spacing and may exceed the
    // samples held (a low-voltage 210 kHz sensor sends 320 bytes of a 400-point window).
    int32_t PointCount = 0;
    // Levels 1 to 4; ThresholdStepUSec[k] is when level k + 2 takes over, ascending.
    std::array<double, 4> ThresholdVolts{};
    std::array<double, 3> ThresholdStepUSec{};
    // When the sensor switches its receiver from low to high gain.
    int32_t GainSwitchUSec = 0;
    // Raw bytes as the sensor sent them, 0 to 255.
    std::vector<int32_t> Samples;

    int32_t SampleCount() const { return static_cast<int32_t>(Samples.size()); }
    bool operator==(const WaveformTrace&) const = default;
};

// The window keeps six traces, one per tab position. Which capture each holds depends on the
// layout (see WaveformLayout.h); with six tabs these are the positions.
namespace TraceIndex {
inline constexpr int32_t kShortLowGain = 0;
inline constexpr int32_t kShortHighGain = 1;
inline constexpr int32_t kLongLowGain = 2;
inline constexpr int32_t kLongHighGain = 3;
inline constexpr int32_t kShortCombined = 4;
inline constexpr int32_t kLongCombined = 5;
inline constexpr int32_t kCount = 6;
} // namespace TraceIndex

using WaveformTraces = std::array<WaveformTrace, TraceIndex::kCount>;

// What drawing a trace needs to know about the sensor it came from (on line or a recalled
// file), besides the trace itself.
struct WaveformSource {
    int32_t SensorCode = 0;
    int32_t FWVersion = 0;
    bool PlusEnabled = false;
    bool LowVoltage = false;
    int32_t ModelFreq = 0;
    // Range calibration offset in Timer1 ticks (signed).
    int32_t RangeCal = 0;
    // The raw temperature count at the capture; files may give it with a fraction.
    double TemperatureValue = 0.0;

    bool operator==(const WaveformSource&) const = default;
};
