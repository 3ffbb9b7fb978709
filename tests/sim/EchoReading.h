#pragma once

// Reading a captured waveform as a technician reads the plot: which sample a reported range
// falls on, and how high the signal rises there. Written from the product's own conversions
// (sound speed from the reported temperature count, bytes over the receiver's full scale).

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>

struct SampleWindow {
    int samples;
    double startUs, endUs; // times of the first and last sample after the transmit pulse
    double fullScale;      // volts of byte 255: 5, or 3 on low-voltage models
};

// Round trip in microseconds for a range in 1/128 inch, at the temperature the status reports.
inline double RoundTripUs(int range, int temperatureCount, bool lowVoltage) {
    const double c = lowVoltage ? temperatureCount * 600.0 / 1023.0 - 50.0
                                : -50.0 + 135.0 * temperatureCount / 276.21;
    return range / 128.0 / (0.0003949574 * std::sqrt(c + 273.15));
}

inline double SampleAt(const SampleWindow& w, double us) {
    return (us - w.startUs) * (w.samples - 1) / (w.endUs - w.startUs);
}

inline double Volts(const SampleWindow& w, const QByteArray& trace, int i) {
    return uint8_t(trace[i]) * w.fullScale / 255.0;
}

// The strongest sample among count samples from first on.
inline int StrongestSample(const QByteArray& trace, int first, int count) {
    const int last = std::min(int(trace.size()), first + count);
    int best = first;
    for (int i = first; i < last; ++i)
        if (uint8_t(trace[i]) > uint8_t(trace[best]))
            best = i;
    return best;
}
