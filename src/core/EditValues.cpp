/*
 * Pure conversions between what the edit boxes hold and the units the sensor stores. Each function
 * works only from its arguments and keeps no state, so they can be called in any order. Integer
 * results pass through SaturatedInt32.
 */
#include "core/EditValues.h"

#include "base/Numbers.h"

#include <cmath>

// A failed parse, infinity or NaN all give 0. IsNumber runs the same parse, so the two always
// agree on what counts as a number.
double EditValues::Number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool EditValues::IsNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}

// The value is snapped to a 1e-6 grid first, so binary noise cannot decide the tie. For example,
// 2.0005 scales to 2000.5, and nearbyint sends that to 2000.
int32_t EditValues::Thousandths(double value) {
    // The value typed has at most a few decimals; take off the binary representation's noise
    // before rounding, so 2.0005 V is the tie it looks like.
    const double scaled = std::round(value * 1000.0 * 1e6) / 1e6;
    return SaturatedInt32(std::nearbyint(scaled));
}

// floor(x + 0.5) sends halves upward: 25 µs gives 2.5 + 0.5, which floors to 3 steps (30 µs).
int32_t EditValues::TenMicroseconds(double microseconds) {
    return SaturatedInt32(std::floor(microseconds / 10.0 + 0.5));
}

// For example, noEcho with midZone 2 gives 1 | 8 = 9. Any midZone outside 1 to 3 sets neither mid
// bit.
int32_t EditValues::DigOuts(bool noEcho, bool far, int midZone, bool close) {
    int32_t bits = 0;
    if (noEcho)
        bits |= 1;
    if (far)
        bits |= 2;
    if (midZone == 1 || midZone == 3)
        bits |= 4;
    if (midZone == 2 || midZone == 3)
        bits |= 8;
    if (close)
        bits |= 16;
    return bits;
}

// Bit 1 is tested first, so a recalled 3 maps to 2, and any value with neither low bit set maps to
// 0.
int EditValues::MidZonePosition(int32_t twoBits) {
    if (twoBits & 2)
        return 2;
    return (twoBits & 1) ? 1 : 0;
}

// A zero or negative rate or tick returns 0 instead of dividing by zero. For example, 10 samples/s
// with 400 ns ticks gives 1e9 / 4000 = 250000.
int32_t EditValues::PingInterval(double samplesPerSecond, int32_t tickNs) {
    if (samplesPerSecond <= 0 || tickNs <= 0)
        return 0;
    return SaturatedInt32(std::floor(1e9 / (samplesPerSecond * tickNs) + 0.5));
}

// This is the inverse of PingInterval: 250000 ticks of 400 ns gives 10. An interval of 0 shows as
// 0.
double EditValues::SampleRate(int32_t pingInterval, int32_t tickNs) {
    if (pingInterval <= 0 || tickNs <= 0)
        return 0.0;
    return 1e9 / (static_cast<double>(pingInterval) * tickNs);
}

// Both formulas add 50 °C first, so -50 °C is count 0. For example, 25 °C on a low-voltage unit is
// 75 × 1023 / 600 = 127.875, which rounds to 128.
int32_t EditValues::TemperatureCount(double celsius, bool lowVoltage) {
    const double count =
        lowVoltage ? (celsius + 50.0) * 1023.0 / 600.0 : (celsius + 50.0) * 276.21 / 135.0;
    return SaturatedInt32(std::floor(count + 0.5));
}
