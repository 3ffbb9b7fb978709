/*
 * Converts user-typed lock-out values into the sensor's raw units. Number turns trimmed text into
 * a finite double or a refusal message. Both conversions then round and refuse any result outside
 * the field instead of clamping it.
 */
#include "core/LockoutConversion.h"

#include "sensor/TemperatureConversion.h"

#include <cmath>

namespace {
// Text that does not parse, or parses to infinity or NaN, returns the message instead of a number.
std::variant<double, QString> Number(const QString& text, const QString& what) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return QStringLiteral("%1 must be a number; \"%2\" is not.").arg(what, text.trimmed());
    return v;
}
} // namespace

std::variant<int32_t, QString> LockoutConversion::LockoutTicks(const QString& microseconds,
                                                               int32_t nSecPerT1Tick) {
    const auto us = Number(microseconds, QStringLiteral("The lock-out"));
    if (const QString* refused = std::get_if<QString>(&us))
        return *refused;
    // A tick length of zero or less is refused before it can be used as a divisor.
    if (nSecPerT1Tick <= 0)
        return QStringLiteral("The sensor's transducer frequency is unknown; nothing was sent.");
    // Microseconds become nanoseconds, then ticks: 1000 us at 800 ns a tick gives 1000 * 1000 /
    // 800 = 1250.
    const double ticks = std::round(std::get<double>(us) * 1000.0 / nSecPerT1Tick);
    // The message gives the largest time the field holds on this sensor, e.g. 65535 * 800 / 1000 =
    // 52428 microseconds.
    if (ticks < 0 || ticks > 65535)
        return QStringLiteral("%1 microseconds is %2 ticks on this sensor; the lock-out holds "
                              "0 to 65535 ticks (0 to %3 microseconds). Nothing was sent.")
            .arg(microseconds.trimmed())
            .arg(ticks, 0, 'f', 0)
            .arg(65535.0 * nSecPerT1Tick / 1000.0, 0, 'f', 0);
    return static_cast<int32_t>(ticks);
}

std::variant<int32_t, QString> LockoutConversion::EnableTemperatureCount(const QString& celsius,
                                                                         bool lowVoltage) {
    const auto c = Number(celsius, QStringLiteral("The lock-out enable temperature"));
    if (const QString* refused = std::get_if<QString>(&c))
        return *refused;
    // The inverse of CountToCelsius: degrees above -50, in counts.
    const double count = std::round((std::get<double>(c) + 50.0) /
                                    TemperatureConversion::CelsiusPerCount(lowVoltage));
    // The count must fit one byte; the message shows the Celsius values of counts 0 and 255 for
    // the same voltage setting.
    if (count < 0 || count > 255)
        return QStringLiteral("%1 Deg. C is count %2 on this sensor; the field holds counts 0 to "
                              "255 (%3 to %4 Deg. C). Nothing was sent.")
            .arg(celsius.trimmed())
            .arg(count, 0, 'f', 0)
            .arg(TemperatureConversion::CountToCelsius(0, lowVoltage), 0, 'f', 1)
            .arg(TemperatureConversion::CountToCelsius(255, lowVoltage), 0, 'f', 1);
    return static_cast<int32_t>(count);
}

bool LockoutConversion::LockoutReadBackPasses(int32_t written, int32_t readBack) {
    // Passes a difference of at most one tick: after writing 1250, a read-back of 1249 or 1251
    // passes, 1248 fails.
    return std::abs(written - readBack) <= 1;
}
