#pragma once

#include "params/ParameterTable.h"

#include <QString>
#include <cstdint>

// What one EEPROM parameter can hold: its width in bytes and its range of values. A setter
// refuses anything outside the range before a frame goes out; masking it instead would store a
// different value than the caller computed, and the sensor would not say so.
struct EepromField {
    int width;
    int32_t minimum;
    int32_t maximum;
};

namespace EepromFields {
inline constexpr EepromField kUnsignedByte{1, 0, 255};
inline constexpr EepromField kSignedByte{1, -128, 127};
inline constexpr EepromField kUnsignedWord{2, 0, 65535};
inline constexpr EepromField kSignedWord{2, -32768, 32767};
// Four-byte values come back with the fourth byte's top bit dropped, so only these survive.
inline constexpr EepromField kFourBytes{4, 0, 2147483647};
} // namespace EepromFields

// The ID tag byte: the sensor answers to it after its next restart, so only the ID tag change
// writes it.
inline constexpr int32_t kIdTagAddress = ParameterTable::At("IDTag");

// Raises KestaError::kInvalidArgument naming the property and the allowed range when value lies
// outside field; source names the routine that refused.
void RequireInRange(const QString& property, int64_t value, const EepromField& field,
                    const QString& source);

// Raises KestaError::kInvalidArgument unless addresses first .. first + count - 1 all exist
// (0 to 255); source names the routine that refused.
void RequireEepromAddresses(int32_t first, int32_t count, const QString& source);
