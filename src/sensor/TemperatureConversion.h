#pragma once

#include <cstdint>

// Sensors report temperature as a raw A/D count. The low-voltage models (codes 104 and 105) use
// a different sensing circuit, so their counts mean something else.
namespace TemperatureConversion {
double CountToCelsius(int32_t count, bool lowVoltage);
double CelsiusToFahrenheit(double celsius);
// Degrees per count: what a count difference (a calibration or a correction) is worth.
double CelsiusPerCount(bool lowVoltage);
} // namespace TemperatureConversion
