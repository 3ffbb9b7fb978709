#pragma once

// Everything on the simulated bus that the control language and the bus thread share. Guarded
// by SimBus's mutex; nothing here locks.

#include "Faults.h"
#include "InstrumentFaults.h"
#include "SimSensor.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kestasim {

// A USB converter between the program and a simulated device as the control language sees it.
// The language flips `plugged`; SimBus makes the pseudo-terminal follow and fills in where the
// program finds it.
struct ConverterState {
    bool plugged = true;
    QString device;           // the device node, empty while unplugged
    QString link;             // the symbolic link that follows it, if any
    QString Describe() const; // "plugged in, /dev/pts/3 (link /tmp/bus)"
};

struct BusState {
    QString scenarioName;
    std::vector<std::unique_ptr<SimSensor>> sensors;
    FaultSet busFaults;
    bool singleWire = false; // the wiring returns every byte the program sends
    bool fast = false;       // no wire timing
    double turnaroundMs = 2.0;
    double airC = 20.0;
    std::mt19937 rng{1};
    std::array<int, 256> framesByCommand{};
    int framesTotal = 0;
    ConverterState busPort;
    bool hasInstrument = false;
    ConverterState instrumentPort;
    InstrumentFaults instrument;
    // Set by SimBus: makes the converters follow `plugged` at once, so a reply can name the new
    // device. Returns the problem when a converter cannot be plugged in (it is then left out).
    std::function<QString()> applyPlugs;

    SimSensor* Find(int idTag) const {
        for (const auto& s : sensors)
            if (s->idTag == idTag)
                return s.get();
        return nullptr;
    }
    // A fault of the sensor itself takes precedence over the same fault on the whole bus.
    Fault Effective(const SimSensor& s, FaultKind k) const {
        return s.faults[k].on ? s.faults[k] : busFaults[k];
    }
};

// One line of the control language; returns the reply (an "error: ..." line for bad input).
QString RunControl(BusState& state, const QString& line);
QString ControlHelp();

} // namespace kestasim
