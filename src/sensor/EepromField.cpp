/*
 * Range checks that run before anything is sent to the sensor; each raises
 * KestaError::kInvalidArgument with a message saying what was not sent, and source names the
 * refusing routine.
 */
#include "sensor/EepromField.h"

#include "base/KestaError.h"

namespace {
constexpr int64_t kLastAddress = 255;
}

void RequireInRange(const QString& property, int64_t value, const EepromField& field,
                    const QString& source) {
    if (value >= field.minimum && value <= field.maximum)
        return;
    throw KestaError(KestaError::kInvalidArgument,
                     QStringLiteral("%1 must be between %2 and %3; %4 was not sent.")
                         .arg(property)
                         .arg(field.minimum)
                         .arg(field.maximum)
                         .arg(value),
                     source);
}

void RequireEepromAddresses(int32_t first, int32_t count, const QString& source) {
    // Summed in 64 bits so first + count cannot overflow; e.g. first 250 with count 8 gives last
    // 257, which is refused.
    const int64_t last = static_cast<int64_t>(first) + count - 1;
    if (first >= 0 && last <= kLastAddress)
        return;
    const QString refusal =
        count == 1
            ? QStringLiteral("EEPROM address %1 is outside 0 to 255").arg(first)
            : QStringLiteral("EEPROM addresses %1 to %2 go beyond 0 to 255").arg(first).arg(last);
    throw KestaError(KestaError::kInvalidArgument, refusal + QStringLiteral("; nothing was sent."),
                     source);
}
