#include "waveform/WaveformFrequencies.h"

#include <algorithm>
#include <cmath>

namespace {
// 140 kHz has no model of its own today (the 210 kHz X-530 reports 210) but old files and
// firmware still name it, so its row stays.
// clang-format off
constexpr WaveformFrequency kFrequencies[] = {
    // freq  points start  end      end (low V) ticks/µs ignore shown  extended
    {95,     1680,  104.0, 39272.0, 39272.0,    1.25,    1600,  1400,  true},
    {140,    800,   70.0,  18676.0, 18676.0,    2.5,     1000,  471,   false},
    {150,    800,   70.0,  18676.0, 18676.0,    2.5,     1000,  800,   false},
    {210,    400,   57.0,  9309.6,  9755.2,     5.0,     600,   0,     false},
};
// clang-format on

constexpr int32_t kDefaultIgnoreMSec = 1600;
constexpr double kIgnoreUnitsPerMSec = 1000.0 / 51.2; // 19.53125
constexpr int32_t kMaxIgnoreUnits = 65535;
} // namespace

const WaveformFrequency* FindWaveformFrequency(int32_t modelFreq) {
    for (const WaveformFrequency& row : kFrequencies)
        if (row.ModelFreq == modelFreq)
            return &row;
    return nullptr;
}

int32_t GetIgnoreCommTime(int32_t modelFreq) {
    const WaveformFrequency* row = FindWaveformFrequency(modelFreq);
    return row ? row->IgnoreMSec : kDefaultIgnoreMSec;
}

int32_t IgnoreCommUnits(double milliseconds) {
    const double units = std::round(milliseconds * kIgnoreUnitsPerMSec);
    if (!(units > 0.0)) // NaN too
        return 0;
    return static_cast<int32_t>(std::clamp(units, 0.0, double(kMaxIgnoreUnits)));
}
