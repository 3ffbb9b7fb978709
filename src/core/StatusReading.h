#pragma once

#include <QString>
#include <cstdint>

class Sensor;

// One fresh status reading of a sensor, as the main window's poll shows it.
struct StatusReading {
    bool targetDetected = false;
    int32_t range = 0;       // 1/128 inch; meaningful with a target
    int32_t temperature = 0; // raw count
    int32_t targetStrength = 0;
    bool switchOutput = false;
    bool errorActive = false;
    int32_t errors = 0; // EEPROM byte 104, read only while an error is active
};

// One status exchange, and the error byte when the sensor reports an error. Link errors go to
// the caller.
StatusReading ReadStatus(Sensor& sensor);

// What the output settings are, for the output a reading drives: mV or µA, distances in 1/128
// inch.
struct OutputSettings {
    bool switchMode = false;
    bool currentOutput = false;
    int32_t range1 = 0;
    int32_t output1 = 0;
    int32_t range2 = 0;
    int32_t output2 = 0;
    int32_t noEchoOutput = 0;
};

// The output the sensor drives for a reading, in volts or milliamps as the window shows it:
// switch mode "0", "10" or "20"; linear mode the line through the two span ends, held beyond
// them, or the no-echo output without a target.
QString OutputText(const StatusReading& reading, const OutputSettings& settings);
