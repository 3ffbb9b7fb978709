#pragma once

#include "base/KestaError.h"

#include <cstdint>

// Errors of the parameter collections and the image decoder. The numbers are the classic
// runtime numbers for these faults, so a caller can tell a missing name from a short image.
namespace ParameterErrors {
inline constexpr int32_t kInvalidArgument = KestaError::kInvalidArgument; // key not present
inline constexpr int32_t kOverflow = 6;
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

inline KestaError Overflow(const QString& source) {
    return KestaError(kOverflow, QStringLiteral("Overflow"), source);
}

inline KestaError DuplicateKey(const QString& key, const QString& source) {
    return KestaError(
        kDuplicateKey,
        QStringLiteral("This key is already associated with an element of this collection: \"%1\"")
            .arg(key),
        source);
}
} // namespace ParameterErrors
