/*
 * Reads values off a drawn plot. StrongestEcho skips the leading ring-down rows and takes the
 * highest signal after them. RowNearest binary-searches the rows by distance, which relies on
 * distances never decreasing from row to row.
 */
#include "waveform/EchoReadout.h"

#include <algorithm>
#include <cmath>

std::optional<EchoPeak> StrongestEcho(const TracePlot& plot) {
    const std::vector<PlotRow>& rows = plot.Rows;
    size_t first = 0;
    while (first < rows.size() && rows[first].SignalVolts >= rows[first].ThresholdVolts)
        ++first;
    if (first >= rows.size())
        return std::nullopt;
    // On equal signals, max_element keeps the earliest row.
    const auto peak = std::max_element(
        rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end(),
        [](const PlotRow& a, const PlotRow& b) { return a.SignalVolts < b.SignalVolts; });
    return EchoPeak{*peak, peak->SignalVolts - peak->ThresholdVolts};
}

std::optional<PlotRow> RowNearest(const TracePlot& plot, double x) {
    if (plot.Rows.empty())
        return std::nullopt;
    // Distances grow with the row (time runs on; a negative start is held at 0).
    const auto after = std::lower_bound(plot.Rows.begin(), plot.Rows.end(), x,
                                        [](const PlotRow& r, double v) { return r.Distance < v; });
    if (after == plot.Rows.begin())
        return *after;
    if (after == plot.Rows.end())
        return plot.Rows.back();
    const auto before = after - 1;
    // A tie goes to the earlier row: x = 1.5 between rows at 1 and 2 returns the row at 1.
    return (x - before->Distance <= after->Distance - x) ? *before : *after;
}
