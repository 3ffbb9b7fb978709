#pragma once

#include <QString>
#include <cstdint>

inline const QString kPartNumberUnavailable = QStringLiteral("Unavailable");

// The part number as people write it: the stored EEPROM value with its top bit dropped, split
// before the last three digits (730862623 → "730862-623"). An erased number (all 31 low bits
// set) gives kPartNumberUnavailable. Shared by the defaults lookup and the settings files.
QString PartNumberText(int64_t storedValue);
