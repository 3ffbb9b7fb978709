/*
 * Maps EEPROM threshold indexes to volts through a fixed table, then builds the long ping's
 * four-stage staircase from those indexes and the EEPROM switch times. VoltsAt reads the staircase
 * back for any time after the transmit pulse. LongPingStaircase sorts the later stages by start
 * time, which lets VoltsAt find the stage in force with one forward scan.
 */
#include "Thresholds.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace kestasim {

namespace {
// Volts on a standard receiver by index 1..21, as the units have them: index 20 sits below 19,
// and 21 repeats 19.
constexpr double kVolts[] = {1.25, 1.41, 1.46, 1.56, 1.67, 1.72, 1.88, 2.03, 2.08, 2.19, 2.29,
                             2.34, 2.50, 2.66, 2.71, 2.81, 2.92, 2.97, 3.44, 3.28, 3.44};
constexpr int kIndexes = int(std::size(kVolts));
} // namespace

double ThresholdVolts(int index, bool lowVoltage) {
    if (index < 1 || index > kIndexes)
        return 0.0;
    // Low-voltage receivers scale the table, so index 5 gives 1.72 * 0.6 = 1.032 V.
    return kVolts[index - 1] * (lowVoltage ? 0.6 : 1.0);
}

Staircase LongPingStaircase(const Eeprom& e, double ticksPerUs, bool lowVoltage) {
    struct Stage {
        double volts, fromUs;
    } stages[4];
    for (int i = 0; i < 4; ++i) {
        const int index = e[ee::kThresh + i];
        // Switch times are Timer1 ticks; 2000 ticks at 2 ticks per microsecond starts the stage at
        // 1000 us. A later stage with index 0 gets an infinite start, so it never takes over.
        const double fromUs = i == 0 ? 0.0 : Word(e, ee::kThreshTime + 2 * (i - 1)) / ticksPerUs;
        stages[i] = {ThresholdVolts(index, lowVoltage),
                     i > 0 && index == 0 ? std::numeric_limits<double>::infinity() : fromUs};
    }
    // Stage 1 stays first. A stable sort keeps EEPROM order on equal times, so the later stage
    // wins in VoltsAt.
    std::stable_sort(std::begin(stages) + 1, std::end(stages),
                     [](const Stage& a, const Stage& b) { return a.fromUs < b.fromUs; });
    Staircase s;
    for (int i = 0; i < 4; ++i) {
        s.volts[i] = stages[i].volts;
        s.fromUs[i] = stages[i].fromUs;
    }
    return s;
}

// The last stage whose start has passed wins: with starts {0, 500, 1000, inf}, 700 us gives
// volts[1].
double VoltsAt(const Staircase& s, double us) {
    double v = s.volts[0];
    for (int i = 1; i < 4; ++i)
        if (us >= s.fromUs[i])
            v = s.volts[i];
    return v;
}

} // namespace kestasim
