#pragma once

#include "sensor/OndoModule.h"

#include <cstdint>

// The limits of the main window's validated entries for one sensor. One record per entry; each
// holds a minimum and a maximum in the unit noted beside it.
struct EditLimit {
    int32_t min = 0;
    int32_t max = 0;
    bool operator==(const EditLimit&) const = default;
};

struct EditLimits {
    EditLimit distance;          // 1/128 inch; min for single-ping models (see DistanceMinimum)
    EditLimit hysteresis;        // percent
    EditLimit output;            // mV (voltage models) or µA (current models)
    EditLimit sampleRate;        // samples per second
    EditLimit noEchoTimeout;     // samples
    EditLimit manualTemperature; // degrees Celsius
    EditLimit thresholdTime;     // µs (the sensor counts Timer1 ticks in one 16-bit word)
    EditLimit gainSwitchLp;      // µs
    EditLimit gainSwitchSp;      // µs
    EditLimit lockOutLp;         // µs
    EditLimit lockoutSp;         // µs (the sensor counts steps of 10 µs in one byte)
    bool operator==(const EditLimits&) const = default;
};

// The limits for a sensor's capabilities: its frequency class (95, 140, 150, 210; anything else
// gets the 95 kHz limits, the widest), firmware 60 or above, output type and low-voltage supply.
// With no sensor (a default record) the result is the 95 kHz set.
EditLimits EditLimitsFor(const SensorDependentValues& sensor);

// The lower distance limit of the close-range models (codes 107 and 147 and the dual-ping units)
// with the close-target check in the given state: the model's minimum sensing range.
int32_t DistanceMinimum(const SensorDependentValues& sensor, bool closeTargetCheck);

// The lower limit of every distance entry (span ends, setpoints, user maximum range) for a
// sensor with the close-target check in the given state, 1/128 inch.
int32_t DistanceLowerLimit(const SensorDependentValues& sensor, bool closeTargetCheck);
