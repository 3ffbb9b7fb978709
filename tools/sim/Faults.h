#pragma once

// Faults a support engineer can put on the simulated bus, bus-wide or on one sensor, to
// reproduce what a field installation does to the program.

#include <QString>
#include <QStringList>

#include <array>
#include <random>

namespace kestasim {

enum class FaultKind {
    Silent,   // hears and obeys, never answers (broken transmit line)
    Drop,     // a share of the frames sent to it are lost on the way (not heard at all)
    Checksum, // a share of its answers carry a wrong checksum
    WrongId,  // answers carry another ID tag (argument: that tag; 0 means own tag + 1)
    Short,    // a share of its answers lose their last byte
    Late,     // answers come argument milliseconds late (default 80, past the program's wait)
    Garbage,  // a few stray bytes (argument: how many, default 3) follow each answer
    Unplugged,
    Stuck, // EEPROM writes to one address (argument; 256, the default, every address) do not
           // stick: the sensor takes the frame and keeps its old byte
};
constexpr int kFaultKinds = 9;

struct Fault {
    bool on = false;
    double share = 1.0; // probability per frame, 0..1
    int arg = 0;
};

struct FaultSet {
    std::array<Fault, kFaultKinds> items{};
    Fault& operator[](FaultKind k) { return items[size_t(k)]; }
    const Fault& operator[](FaultKind k) const { return items[size_t(k)]; }
    bool Any() const;
    QString Describe() const; // "drop 50%, late 80 ms" or "none"
};

QString FaultName(FaultKind k);
QStringList FaultNames();
bool ParseFaultKind(const QString& name, FaultKind* out);
// A fault as typed or as found in a scenario: kind plus optional share (0..1 or "30%") and
// argument. Returns an error text, empty when fine.
QString MakeFault(FaultKind kind, const QString& share, const QString& arg, Fault* out);

// True with the fault's probability (and only when it is on).
bool Strikes(const Fault& f, std::mt19937& rng);

} // namespace kestasim
