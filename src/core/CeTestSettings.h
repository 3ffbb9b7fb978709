#pragma once

#include "core/SensorProgrammer.h"

#include <QList>
#include <cstdint>

class Sensor;

// The fixed configuration every sensor gets for the CE test: software-triggered single pings,
// no averaging, one low threshold, blanking and gain switch at 1470, and an analog span of 10 to
// 20 in over 0 to full scale, so a target at 14.76 in drives the output near mid-scale.
struct CeSetting {
    const char* property; // the Sensor property's name
    int32_t value;        // yes/no properties as 0 and 1
};

// In writing order; mV_or_uA2 is 20000 µA on current-output sensors, else 10000 mV.
QList<CeSetting> CeTestConfiguration(bool currentOutput);

// Writes the configuration in order, restarts the sensor (Boot) and reads every value back.
// Returns what did not read back as written (empty: verified). Link errors go to the caller.
QList<ParameterMismatch> WriteCeTestSettings(Sensor& sensor);
