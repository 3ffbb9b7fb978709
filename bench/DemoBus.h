#pragma once

#include "sim/SimBus.h"

#include <memory>

namespace Bench {
// A wire-timed simulated bus (19200 baud, as a real one) of the scenario, on `link` when one is
// named; nullptr (and a line on stderr naming `who`) when the simulator does not start.
std::unique_ptr<kestasim::SimBus> StartWireTimedBus(const char* who, const QString& scenario,
                                                    const QString& link = QString());
// The wire-timed "demo" bus on port 1, with the window's search range stored as start..stop;
// nullptr (and a line on stderr naming `who`) when the simulator does not start.
std::unique_ptr<kestasim::SimBus> StartDemoBus(const char* who, int start, int stop);
} // namespace Bench
