#pragma once

// Everything on the simulated bus that the control language and the bus thread share. Guarded
// by SimBus's mutex; nothing here locks.

#include "Faults.h"
#include "SimSensor.h"

#include <QString>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace kestasim {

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
