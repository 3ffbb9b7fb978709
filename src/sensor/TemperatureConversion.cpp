/*
 * Turns the sensor's raw temperature count into degrees. Celsius is -50 plus the count times a
 * per-count factor, and that factor depends on whether the model is low-voltage; Fahrenheit is
 * then derived from Celsius.
 */
#include "sensor/TemperatureConversion.h"

namespace {
constexpr double kStandardPerCount = 135.0 / 276.21;
// 600 / 1023, to the precision the firmware documentation gives.
constexpr double kLowVoltagePerCount = 0.58651;
constexpr double kOffsetCelsius = -50.0;
} // namespace

double TemperatureConversion::CelsiusPerCount(bool lowVoltage) {
    return lowVoltage ? kLowVoltagePerCount : kStandardPerCount;
}

// Count 100 gives -50 + 48.88, about -1.12 °C, on a standard model, and -50 + 58.65 = 8.65 °C on a
// low-voltage one; count 0 is -50 on both.
double TemperatureConversion::CountToCelsius(int32_t count, bool lowVoltage) {
    return kOffsetCelsius + count * CelsiusPerCount(lowVoltage);
}

// For example, 20 °C gives 36 + 32 = 68 °F.
double TemperatureConversion::CelsiusToFahrenheit(double celsius) {
    return celsius * 9.0 / 5.0 + 32.0;
}
