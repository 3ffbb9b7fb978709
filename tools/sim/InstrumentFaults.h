#pragma once

// What can go wrong with the CE test's instrument, so the test's handling of a dead, noisy or
// drifting instrument can be tried without one: powered off, a share of records malformed, and
// a constant error per channel. (Unplugging its converter is the converter's business.)

#include <QByteArray>
#include <QString>

#include <map>
#include <random>

namespace kestasim {

struct InstrumentFaults {
    bool silent = false;               // powered off: takes bytes, sends nothing, keeps no setup
    double garbageShare = 0.0;         // share of records sent malformed, 0..1
    std::map<int, double> offsetVolts; // channel -> volts added to what it reads
    double Offset(int channel) const;
    bool Any() const { return silent || garbageShare > 0.0 || !offsetVolts.empty(); }
    QString Describe() const; // "silent, garbage 30%, offset ch 2 +0.5 V" or "none"
};

constexpr int kInstrumentChannels = 32; // channel n reads the sensor with ID tag n + 1
constexpr double kMaxOffsetVolts = 10.0;

// One record (a scan: "sc" and seven characters per channel) spoilt the way a bad line or a
// confused instrument spoils one: a reading of letters after its "sc", the record cut short, or
// a few random bytes after it.
QByteArray Garble(const QByteArray& record, std::mt19937& rng);

} // namespace kestasim
