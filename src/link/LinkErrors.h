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
// A port that took no byte is as unusable as one that would not open: same number, so callers
// that offer another port for it do the right thing; the description tells the two apart.
KestaError CannotWriteCommPort(int portNumber);
KestaError NoResponse();
KestaError InvalidIDtag();
KestaError InvalidChecksum();
KestaError AcousticDataTimeOut();

// True for the five numbers above: the bus is lost, as opposed to a call the program refused.
bool IsLinkError(int32_t number);
} // namespace LinkErrors
