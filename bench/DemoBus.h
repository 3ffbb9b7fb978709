#pragma once

#include "sim/SimBus.h"

#include <memory>

namespace Bench {
// The wire-timed "demo" bus on port 1, with the window's search range stored as start..stop;
// nullptr (and a line on stderr naming `who`) when the simulator does not start.
std::unique_ptr<kestasim::SimBus> StartDemoBus(const char* who, int start, int stop);
} // namespace Bench
