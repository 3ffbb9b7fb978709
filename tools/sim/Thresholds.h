#pragma once

// The detection threshold a sensor holds its echo against: four threshold indexes, each standing
// for a fixed voltage, in a staircase over the time since the transmit pulse. A waveform plot
// draws this same staircase over the echo, so what it shows above the line is what the sensor
// reports as a target.

#include "Models.h"

namespace kestasim {

// Volts of a threshold index on the receiver's own scale (0.6 of the standard one on low-voltage
// models); 0 for index 0 ("off") and any index the table does not know.
double ThresholdVolts(int index, bool lowVoltage);

struct Staircase {
    // Stage 1 holds from the transmit pulse on; the others take over at their times, in the
    // order of their times. A stage switched off never takes over.
    double volts[4] = {};
    double fromUs[4] = {};
};

// The long-ping staircase of an EEPROM image: indexes at 30..33, switch times (Timer1 ticks) in
// the words at 34, 36 and 38.
Staircase LongPingStaircase(const Eeprom& e, double ticksPerUs, bool lowVoltage);

// The threshold in force us microseconds after the transmit pulse.
double VoltsAt(const Staircase& s, double us);

} // namespace kestasim
