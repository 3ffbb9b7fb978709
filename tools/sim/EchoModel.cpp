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

// Everything about one ping that does not change from sample to sample.
class Receiver {
public:
    explicit Receiver(const EchoSetup& s) : m_lowVoltage(s.lowVoltage) {
        const Transducer t = TransducerFor(s.freq);
        const double fMHz = s.freq / 1000.0;
        m_burstUs = (s.shortPing ? t.burstCyclesShort : t.burstCyclesLong) / fMHz;
        m_tauUs = t.q / (M_PI * fMHz);
        // A short ping puts less energy into the air and rings down sooner.
        m_ringUs = s.shortPing ? t.ringdownUs * 0.45 : t.ringdownUs;
        const double energy = s.shortPing ? 0.45 : 1.0;
        m_gain = s.highGain ? 3.2 : 1.0;
        m_baseline = s.highGain ? 1.18 : 1.08; // detector output with no signal, volts
        if (s.target && s.distanceIn > 0.0) {
            m_tofUs = TimeOfFlightUs(s.distanceIn, s.airC);
            const double meters = s.distanceIn * 0.0254;
            const double spreading = 12.0 / std::max(s.distanceIn, 6.0);
            const double absorption = std::pow(10.0, -t.absorptionDbPerM * 2.0 * meters / 20.0);
            m_echoV = t.sensitivity * (std::clamp(s.strengthPct, 0, 100) / 100.0) * spreading *
                      absorption * energy;
        }
    }

    double PeakUs() const { return m_echoV > 0.0 ? m_tofUs + m_burstUs : -1.0; }

    // The detector's output before it is scaled to the receiver's supply.
    double Raw(double us) const {
        // The receiver sees the transmitter itself first: saturated while driven, then ringing.
        double v = us < m_burstUs ? 4.5 : 4.5 * std::exp(-(us - m_burstUs) / m_ringUs);
        if (m_echoV > 0.0) {
            v += m_echoV * BurstEnvelope(us - m_tofUs, m_burstUs, m_tauUs);
            // Sensor face to target and back once more: later, weaker, wider.
            v += 0.22 * m_echoV * BurstEnvelope(us - 2.0 * m_tofUs, m_burstUs * 1.3, m_tauUs * 1.5);
        }
        return m_baseline + m_gain * v;
    }

    double NoiseV() const { return m_gain > 1.0 ? 0.06 : 0.018; }

    // A low-voltage receiver gives 0.6 of the signal on its 3 V scale.
    double FullScale() const { return m_lowVoltage ? 3.0 : 5.0; }
    double Scaled(double raw) const {
        return std::clamp(raw * (m_lowVoltage ? 0.6 : 1.0), 0.0, FullScale());
    }

private:
    bool m_lowVoltage;
    double m_burstUs = 0, m_tauUs = 0, m_ringUs = 0, m_gain = 1, m_baseline = 0;
    double m_tofUs = 0, m_echoV = 0;
};

} // namespace

double TimeOfFlightUs(double distanceIn, double airC) {
    return distanceIn / (kInchPerUsPerRootK * std::sqrt(airC + 273.15));
}

double DistanceForUs(double us, double airC) {
    return us * kInchPerUsPerRootK * std::sqrt(airC + 273.15);
}

double EchoPeakUs(const EchoSetup& s) {
    return Receiver(s).PeakUs();
}

double ReceiverVolts(const EchoSetup& s, double us) {
    const Receiver r(s);
    return r.Scaled(r.Raw(us));
}

QByteArray EchoWaveform(const EchoSetup& s) {
    WaveformWindow w = WindowFor(s.freq, s.lowVoltage);
    if (s.startUs >= 0.0 && s.endUs > s.startUs) {
        w.startUs = s.startUs;
        w.endUs = s.endUs;
    }
    const Receiver r(s);
    std::mt19937 rng(s.seed);
    std::normal_distribution<double> noise(0.0, r.NoiseV());
    QByteArray out(w.samples, '\0');
    for (int i = 0; i < w.samples; ++i) {
        const double us = w.startUs + (w.endUs - w.startUs) * i / (w.samples - 1);
        const double volts = r.Scaled(r.Raw(us) + noise(rng));
        out[i] = char(uint8_t(std::lround(volts * 255.0 / r.FullScale())));
    }
    return out;
}

} // namespace kestasim
