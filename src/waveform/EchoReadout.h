#pragma once

#include "waveform/TracePlot.h"

#include <optional>

// What a technician reads off a plot: the strongest echo and how far it stands above the
// detection threshold at its distance, and the row under the mouse.

struct EchoPeak {
    PlotRow Row;
    // Signal minus threshold at the peak, volts; negative when the echo stays below it.
    double MarginVolts = 0.0;
};

// The highest signal among the rows drawn after the transmit ring-down: the ring-down is the run
// of rows from the first on where the signal stands at or above the threshold, and no echo can be
// told from it. Nothing when the rows never leave the ring-down (a threshold switched off, or a
// target so close its echo merges with it).
std::optional<EchoPeak> StrongestEcho(const TracePlot& plot);

// The drawn row whose distance is closest to x; nothing when no rows are drawn.
std::optional<PlotRow> RowNearest(const TracePlot& plot, double x);
