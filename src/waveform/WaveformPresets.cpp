/*
 * Holds the viewer's six threshold presets per frequency class and maps between them and names.
 * GetSensitivities picks a class's table, GetWFSensitivityIndex finds a set's index within it, and
 * WaveformPresetName turns that index, or kCustomPreset when nothing matched, into the name shown.
 */
#include "waveform/WaveformPresets.h"

namespace {
// Thresh1..Thresh4, Thresh2Time..Thresh4Time, one preset per line in index order.
// clang-format off
constexpr ThresholdSet kPresets95[kPresetCount] = {
    {4, 1, 0, 0, 4400, 53000, 53000},
    {6, 4, 2, 1, 4400, 6500, 8800},
    {8, 5, 3, 1, 4400, 6500, 8800},
    {18, 6, 2, 1, 5500, 8250, 11000},
    {13, 8, 5, 2, 4400, 6500, 8800},
    {14, 11, 8, 5, 4400, 8800, 13250},
};
constexpr ThresholdSet kPresets140[kPresetCount] = {
    {4, 1, 0, 0, 4000, 8000, 8000},
    {8, 4, 2, 1, 3000, 4000, 10000},
    {8, 5, 3, 2, 3000, 4000, 5000},
    {13, 5, 3, 2, 3500, 4000, 5000},
    {13, 10, 7, 5, 5000, 7500, 10000},
    {18, 13, 8, 7, 5000, 7500, 15000},
};
constexpr ThresholdSet kPresets150[kPresetCount] = {
    {8, 1, 0, 0, 4000, 8000, 8000},
    {8, 4, 2, 1, 3000, 4000, 16000},
    {8, 5, 3, 2, 3000, 4000, 5000},
    {13, 5, 3, 2, 3500, 4000, 5000},
    {13, 10, 7, 5, 5000, 7500, 10000},
    {18, 13, 8, 7, 5000, 7500, 20000},
};
constexpr ThresholdSet kPresets210[kPresetCount] = {
    {4, 1, 0, 0, 7500, 42000, 42000},
    {6, 4, 2, 1, 5000, 10000, 15000},
    {8, 5, 2, 1, 5000, 7500, 22000},
    {13, 6, 2, 1, 5500, 8000, 15000},
    {13, 8, 4, 2, 7500, 15000, 22000},
    {18, 11, 5, 3, 5000, 10000, 22000},
};
// clang-format on

constexpr const char* kPresetNames[] = {
    "Very High", "High", "Normal", "Normal-High Temperature", "Low", "Very Low", "Custom"};
} // namespace

QString WaveformPresetName(int32_t index) {
    // kPresetNames holds one more name than there are presets, so index 6 gives "Custom"; negative
    // and larger indexes give an empty string.
    if (index < 0 || index > kCustomPreset)
        return {};
    return QString::fromLatin1(kPresetNames[index]);
}

std::span<const ThresholdSet> GetSensitivities(int32_t modelFreq) {
    switch (modelFreq) {
    case 95:
        return kPresets95;
    case 140:
        return kPresets140;
    case 150:
        return kPresets150;
    case 210:
        return kPresets210;
    default:
        return {};
    }
}

// Scans the class's table in index order and returns the first equal row. A class with no table
// gives an empty span and so always kCustomPreset. Example: class 95 with {8, 5, 3, 1, 4400, 6500,
// 8800} returns 2, which names "Normal".
int32_t GetWFSensitivityIndex(int32_t modelFreq, const ThresholdSet& thresholds) {
    const std::span<const ThresholdSet> presets = GetSensitivities(modelFreq);
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i] == thresholds)
            return static_cast<int32_t>(i);
    return kCustomPreset;
}
