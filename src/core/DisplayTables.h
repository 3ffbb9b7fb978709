#pragma once

#include <QString>
#include <cstdint>

// Fixed texts and number formats shown by the windows.
namespace DisplayTables {
inline const QString kWindowTitle = QStringLiteral("Kesta Ultrasonic Sensors");
inline const QString kFamilyLabel = QStringLiteral("RQ40A or RT-20 Series");
inline const QString kFamilyLabelInSentence = QStringLiteral("an RQ40A or RT-20 Series");
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 5;
inline constexpr int kRevision = 0;

// Distance units 0 cm, 1 inches, 2 feet, 3 metres.
QString DistanceUnitName(int unit);
QString DistanceFormat(int unit);
// Inches → the unit (2.54, 1, 1/12, 0.0254).
double DistanceFactor(int unit);
QString TemperatureFormat(int unit);
// A temperature count as the main window's read-out shows it: degrees C or F, one decimal
// ("19.9"), without the unit.
QString TemperatureText(int32_t count, bool lowVoltage, bool fahrenheit);
inline const QString kWideFormat = QStringLiteral("#####0.00");
inline const QString kNarrowFormat = QStringLiteral("##0.00");

// Major, a point, minor with at least two digits (2, 5 → "2.05").
QString VersionText(int major = kVersionMajor, int minor = kVersionMinor);

// A number written by a picture format: '0' a mandatory digit, '#' an optional one, the count of
// places after the point fixed by the picture ("##0.00": 3.14159 → "3.14", 0.5 → "0.50").
QString FormatNumber(double value, const QString& picture);
// A distance in 1/128 inch as the unit's number ("##0.00" for inches: 1280 → "10.00").
QString DistanceText(int32_t counts, int unit);
// A typed distance in the unit back to 1/128 inch, rounded to the nearest count.
int32_t DistanceCounts(double value, int unit);

// The analog output the sensor drives at `distance`: a straight line through (d1, v1) and
// (d2, v2), held at the end value beyond either end. Units of v are the sensor's (mV or µA).
double LinearOutput(int32_t distance, int32_t d1, int32_t v1, int32_t d2, int32_t v2);
} // namespace DisplayTables
