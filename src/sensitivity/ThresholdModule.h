#pragma once

#include "sensitivity/ThresholdSensors.h"
#include "sensitivity/ThresholdSet.h"

#include <QString>
#include <cstdint>

// Threshold indexes (0 to 19 in a sensor) as volts and as the texts of the threshold lists,
// and the short-ping threshold set that older firmware keeps built in rather than in EEPROM.

// Volts for a threshold index; 0 outside 1 to 21. Low-voltage models use 0.6 times the
// standard scale, computed in single precision.
float GetThresholdVoltage(int32_t index, bool lowVoltage);

// "OFF (0)", "1.25V (1)" ... "3.44V (19)" (fixed texts of each scale), and "BAD (n)" for an
// index of 20 or more or below 0.
QString ThresholdText(int32_t index, bool lowVoltage);

// The sensor's short-ping (SpThresh...) or long-ping (Thresh...) threshold set. An ID tag
// outside 1 to 32 raises a subscript error; errors reading the sensor pass through.
ThresholdSet GetShortPingThresholds(int32_t idTag, ThresholdSensors& sensors);
ThresholdSet GetLongPingThresholds(int32_t idTag, ThresholdSensors& sensors);

// Fills the module's short-ping threshold set for a sensor code and firmware version. idTag is
// -1 when the values come from a waveform file; otherwise the set may be read from the sensor
// with that tag, and sensors must be given. True when a built-in set was chosen; a set read from
// a sensor of firmware 60 or later leaves the result false.
bool GetShortPingThresholdSet(int32_t sensorCode, int32_t firmwareVersion, int32_t idTag,
                              ThresholdSensors* sensors = nullptr);
// The set GetShortPingThresholdSet filled last.
const ThresholdSet& ShortPingThresholdSet();
