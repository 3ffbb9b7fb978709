#pragma once

#include "base/KestaError.h"

#include <cstdint>

// Errors of the scheme collections and threshold routines; the classic runtime numbers, as the
// parameter catalogue uses them.
namespace SensitivityErrors {
inline constexpr int32_t kInvalidArgument = 5; // key not present
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kDuplicateKey = 457;

inline KestaError KeyNotFound(const QString& key, const QString& source) {
    return KestaError(
        kInvalidArgument,
        QStringLiteral("Invalid procedure call or argument: no entry \"%1\"").arg(key), source);
}

inline KestaError SubscriptOutOfRange(const QString& source) {
    return KestaError(kSubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
}

inline KestaError DuplicateKey(const QString& key, const QString& source) {
    return KestaError(
        kDuplicateKey,
        QStringLiteral("This key is already associated with an element of this collection: \"%1\"")
            .arg(key),
        source);
}
} // namespace SensitivityErrors
