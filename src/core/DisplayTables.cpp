/*
 * Supplies the display's unit tables and its picture-format number writer. Distances are held in
 * 1/128 inch: DistanceText scales counts into the chosen unit and formats them with that unit's
 * picture, and DistanceCounts reverses the scaling. LinearOutput gives the analog value along a
 * two-point span.
 */
#include "core/DisplayTables.h"

#include "base/Numbers.h"
#include "sensor/TemperatureConversion.h"

#include <algorithm>
#include <cmath>

namespace {
struct DistanceUnit {
    const char* name;
    const char* format;
    double factor;
};
constexpr DistanceUnit kDistanceUnits[] = {
    {"cm", "##0.00", 2.54},
    {"in.", "##0.00", 1.0},
    {"ft.", "##0.000", 1.0 / 12.0},
    {"m", "##0.0000", 0.0254},
};

const DistanceUnit& Unit(int unit) {
    // Any unit outside 0 to 3 falls back to inches.
    return kDistanceUnits[(unit >= 0 && unit <= 3) ? unit : 1];
}
} // namespace

QString DisplayTables::DistanceUnitName(int unit) {
    return QString::fromLatin1(Unit(unit).name);
}
QString DisplayTables::DistanceFormat(int unit) {
    return QString::fromLatin1(Unit(unit).format);
}
double DisplayTables::DistanceFactor(int unit) {
    return Unit(unit).factor;
}
QString DisplayTables::TemperatureFormat(int) {
    return QStringLiteral("##0.0");
}

QString DisplayTables::TemperatureText(int32_t count, bool lowVoltage, bool fahrenheit) {
    const double celsius = TemperatureConversion::CountToCelsius(count, lowVoltage);
    return FormatNumber(fahrenheit ? TemperatureConversion::CelsiusToFahrenheit(celsius) : celsius,
                        TemperatureFormat(fahrenheit ? 1 : 0));
}

QString DisplayTables::VersionText(int major, int minor) {
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

QString DisplayTables::FormatNumber(double value, const QString& picture) {
    const qsizetype point = picture.indexOf(QLatin1Char('.'));
    // Places come from the characters after the point and the minimum integer digits from the '0's
    // before it: "##0.00" gives 2 places and at least 1 digit.
    const int places = point < 0 ? 0 : static_cast<int>(picture.size() - point - 1);
    const QString whole = point < 0 ? picture : picture.left(point);
    const int minDigits = static_cast<int>(whole.count(QLatin1Char('0')));
    // Round half away from zero, as users expect on a display.
    const double scale = std::pow(10.0, places);
    // Rounding the absolute value makes halves go away from zero: -2.5 with 0 places becomes "-3".
    double rounded = std::round(std::abs(value) * scale) / scale;
    QString digits = QString::number(rounded, 'f', places);
    qsizetype intLen = places > 0 ? digits.indexOf(QLatin1Char('.')) : digits.size();
    if (intLen < minDigits)
        digits.prepend(QString(minDigits - intLen, QLatin1Char('0')));
    else if (minDigits == 0 && digits.startsWith(QLatin1String("0")) && intLen == 1 && places > 0)
        digits.remove(0, 1);
    // A value that rounds to zero loses its sign, so -0.001 under "##0.00" is "0.00", not "-0.00".
    const bool negative = value < 0 && rounded != 0.0;
    return negative ? QLatin1Char('-') + digits : digits;
}

QString DisplayTables::DistanceText(int32_t counts, int unit) {
    // Example: 1280 counts in cm: 1280 / 128 × 2.54 = 25.4, written as "25.40".
    return FormatNumber(counts / 128.0 * DistanceFactor(unit), DistanceFormat(unit));
}

int32_t DisplayTables::DistanceCounts(double value, int unit) {
    // Adding 0.5 before floor rounds halves up: 10 in gives 1280, and 25.4 cm gives 25.4 / 2.54 ×
    // 128 = 1280.
    return SaturatedInt32(std::floor(value / DistanceFactor(unit) * 128.0 + 0.5));
}

double DisplayTables::LinearOutput(int32_t distance, int32_t d1, int32_t v1, int32_t d2,
                                   int32_t v2) {
    // Equal ends would divide by zero below; the first value is returned instead.
    if (d1 == d2)
        return v1;
    const int32_t lo = std::min(d1, d2);
    const int32_t hi = std::max(d1, d2);
    const int32_t clamped = std::clamp(distance, lo, hi);
    // Example: d1 1280, v1 0, d2 2560, v2 10000. A distance of 1889 gives 609 × 10000 / 1280 ≈
    // 4758, and 3000 is clamped to 2560, giving 10000.
    return v1 + (static_cast<double>(clamped) - d1) * (v2 - v1) / (static_cast<double>(d2) - d1);
}
