#pragma once

// The echo a sensor's receiver sees after a ping, sampled as the sensor hands it over (one byte
// per sample, 0..255 over the receiver's 5 V, or 3 V on low-voltage models): the transmit burst
// and its ring-down, the target's echo at its time of flight, a weaker second bounce, and noise.

#include <QByteArray>

#include <cstdint>

namespace kestasim {

struct EchoSetup {
    int freq = 150;
    bool lowVoltage = false;
    bool shortPing = false;
    bool highGain = false;
    bool target = true;
    double distanceIn = 48.0;
    int strengthPct = 75; // echo strength of the target, 0..100
    double airC = 20.0;   // temperature of the air the sound travels through
    uint32_t seed = 1;
    // The capture window the firmware samples, when it differs from the model's default one
    // (firmware 60 on keeps it in EEPROM); the sample count stays the model's.
    double startUs = -1.0;
    double endUs = -1.0;
};

// Round-trip time of flight in microseconds for a target at distanceIn inches.
double TimeOfFlightUs(double distanceIn, double airC);
// The inverse: how far a round trip of us microseconds reaches.
double DistanceForUs(double us, double airC);

// When the target's echo is strongest, microseconds after the transmit pulse: the receiver rings
// up for as long as the echo of the burst lasts, so the peak comes a burst length after the
// echo's leading edge. Negative when there is no echo.
double EchoPeakUs(const EchoSetup& setup);

// The receiver's output without its noise, in volts on its own scale, us microseconds after the
// transmit pulse: what the samples scatter around.
double ReceiverVolts(const EchoSetup& setup, double us);

QByteArray EchoWaveform(const EchoSetup& setup);

} // namespace kestasim
