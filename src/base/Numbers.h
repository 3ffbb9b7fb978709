#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// A double as the nearest 32-bit whole number it can be held in: a typed or pasted "1e33" turns
// into the largest one (which every limit then refuses) instead of undefined behaviour. The
// bounds are symmetric so that its absolute value is one too. NaN is 0.
inline int32_t SaturatedInt32(double value) {
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    if (std::isnan(value))
        return 0;
    if (value >= kMax)
        return std::numeric_limits<int32_t>::max();
    if (value <= -kMax)
        return -std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
