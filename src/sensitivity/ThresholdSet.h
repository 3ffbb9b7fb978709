#pragma once

#include <cstdint>

// Four detection-stage threshold indexes and the times at which stages 2 to 4 begin, in the
// units of the sensor's threshold switch-time properties.
struct ThresholdSet {
    int32_t Thresh1 = 0;
    int32_t Thresh2 = 0;
    int32_t Thresh3 = 0;
    int32_t Thresh4 = 0;
    int32_t Thresh2Time = 0;
    int32_t Thresh3Time = 0;
    int32_t Thresh4Time = 0;

    bool operator==(const ThresholdSet&) const = default;
};
