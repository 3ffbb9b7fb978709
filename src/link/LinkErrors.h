#pragma once

#include "base/KestaError.h"

#include <cstdint>

// The five numbered link errors (object-defined error base + 5555 … 5559).
namespace LinkErrors {
inline constexpr int32_t errCannotOpenCommPort = static_cast<int32_t>(0x800415B3);
inline constexpr int32_t errNoResponse = static_cast<int32_t>(0x800415B4);
inline constexpr int32_t errInvalidIDtag = static_cast<int32_t>(0x800415B5);
inline constexpr int32_t errInvalidChecksum = static_cast<int32_t>(0x800415B6);
inline constexpr int32_t errAcousticDataTimeOut = static_cast<int32_t>(0x800415B7);

KestaError CannotOpenCommPort(int portNumber);
KestaError NoResponse();
KestaError InvalidIDtag();
KestaError InvalidChecksum();
KestaError AcousticDataTimeOut();
} // namespace LinkErrors
