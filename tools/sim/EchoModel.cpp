#include "EchoModel.h"

#include "Models.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kestasim {

namespace {

// Inches of one-way travel per microsecond of round trip, per square root of kelvin.
constexpr double kInchPerUsPerRootK = 0.0003949574;

struct Transducer {
    double burstCyclesLong, burstCyclesShort; // transmit burst length
    double q;                                 // ringing: decay time constant = q / (pi f)
    double ringdownUs;                        // housing ring-down after the burst
    double absorptionDbPerM;                  // air absorption grows with frequency
    double sensitivity;                       // echo volts for a full-strength target at 1 ft
};

Transducer TransducerFor(int freq) {
    if (freq == 95)
        return {24, 8, 18, 260, 1.5, 20};
    if (freq == 210)
        return {28, 10, 16, 90, 3.5, 8};
    return {26, 9, 17, 150, 2.5, 12};
}

// Envelope of a driven resonator: it builds up while the burst lasts and rings down afterwards.
double BurstEnvelope(double x, double burstUs, double tauUs) {
    if (x < 0)
        return 0;
    const double build = 1.0 - std::exp(-std::min(x, burstUs) / tauUs);
    return x <= burstUs ? build : build * std::exp(-(x - burstUs) / tauUs);
}

} // namespace

double TimeOfFlightUs(double distanceIn, double airC) {
    return distanceIn / (kInchPerUsPerRootK * std::sqrt(airC + 273.15));
}

double DistanceForUs(double us, double airC) {
    return us * kInchPerUsPerRootK * std::sqrt(airC + 273.15);
}

QByteArray EchoWaveform(const EchoSetup& s) {
    WaveformWindow w = WindowFor(s.freq, s.lowVoltage);
    if (s.startUs >= 0.0 && s.endUs > s.startUs) {
        w.startUs = s.startUs;
        w.endUs = s.endUs;
    }
    const Transducer t = TransducerFor(s.freq);
    const double fMHz = s.freq / 1000.0;
    const double cycles = s.shortPing ? t.burstCyclesShort : t.burstCyclesLong;
    const double burstUs = cycles / fMHz;
    const double tauUs = t.q / (M_PI * fMHz);
    // A short ping puts less energy into the air and rings down sooner.
    const double ringUs = s.shortPing ? t.ringdownUs * 0.45 : t.ringdownUs;
    const double energy = s.shortPing ? 0.45 : 1.0;
    const double gain = s.highGain ? 3.2 : 1.0;
    const double baseline = s.highGain ? 1.18 : 1.08; // detector output with no signal, volts
    const double noiseV = s.highGain ? 0.06 : 0.018;

    double echoV = 0.0;
    double tof = 0.0;
    if (s.target && s.distanceIn > 0.0) {
        tof = TimeOfFlightUs(s.distanceIn, s.airC);
        const double meters = s.distanceIn * 0.0254;
        const double spreading = 12.0 / std::max(s.distanceIn, 6.0);
        const double absorption = std::pow(10.0, -t.absorptionDbPerM * 2.0 * meters / 20.0);
        echoV = t.sensitivity * (std::clamp(s.strengthPct, 0, 100) / 100.0) * spreading *
                absorption * energy;
    }

    std::mt19937 rng(s.seed);
    std::normal_distribution<double> noise(0.0, noiseV);
    QByteArray out(w.samples, '\0');
    const double fullScale = s.lowVoltage ? 3.0 : 5.0;
    const double scale = s.lowVoltage ? 0.6 : 1.0;
    for (int i = 0; i < w.samples; ++i) {
        const double us = w.startUs + (w.endUs - w.startUs) * i / (w.samples - 1);
        // The receiver sees the transmitter itself first: saturated while driven, then ringing.
        double v = 0.0;
        if (us < burstUs)
            v += 4.5;
        else
            v += 4.5 * std::exp(-(us - burstUs) / ringUs);
        if (echoV > 0.0) {
            v += echoV * BurstEnvelope(us - tof, burstUs, tauUs);
            // Sensor face to target and back once more: later, weaker, wider.
            v += 0.22 * echoV * BurstEnvelope(us - 2.0 * tof, burstUs * 1.3, tauUs * 1.5);
        }
        v = baseline + gain * v + noise(rng);
        const double volts = std::clamp(v * scale, 0.0, fullScale);
        out[i] = char(uint8_t(std::lround(volts * 255.0 / fullScale)));
    }
    return out;
}

} // namespace kestasim
