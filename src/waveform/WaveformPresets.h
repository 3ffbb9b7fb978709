#pragma once

#include "sensitivity/ThresholdSet.h"

#include <QString>
#include <cstdint>
#include <span>

// The viewer's own sensitivity presets: six per frequency class, each a long-ping threshold
// set (indexes and stage times in Timer1 ticks), so a plot can name the preset its staircase
// comes from.

inline constexpr int32_t kPresetCount = 6;
// No preset matches.
inline constexpr int32_t kCustomPreset = 6;

// "Very High", "High", "Normal", "Normal-High Temperature", "Low", "Very Low", and "Custom" for
// index 6; empty for any other index.
QString WaveformPresetName(int32_t index);

// The six presets of a frequency class (95, 140, 150 or 210) in index order; empty for others.
std::span<const ThresholdSet> GetSensitivities(int32_t modelFreq);

// The first preset whose seven values all equal the set's, or kCustomPreset.
int32_t GetWFSensitivityIndex(int32_t modelFreq, const ThresholdSet& thresholds);
