/*
 * Checks the sensitivity presets kept per frequency class: matching a threshold set back to its
 * preset index, the six presets of each known class, and the display name of each index.
 */
#include "waveform/WaveformPresets.h"

#include <gtest/gtest.h>

namespace {

TEST(GetWFSensitivityIndex, NamesThePresetOfAThresholdSet) {
    const struct {
        const char* name;
        int32_t freq;
        ThresholdSet set;
        int32_t index;
    } cases[] = {
        {"95 Normal", 95, {8, 5, 3, 1, 4400, 6500, 8800}, 2},
        {"95 Very High", 95, {4, 1, 0, 0, 4400, 53000, 53000}, 0},
        {"95 Very Low", 95, {14, 11, 8, 5, 4400, 8800, 13250}, 5},
        {"140 Normal-High Temperature", 140, {13, 5, 3, 2, 3500, 4000, 5000}, 3},
        {"150 Very High differs from 140's in its first stage",
         150,
         {8, 1, 0, 0, 4000, 8000, 8000},
         0},
        {"140 Very High", 140, {4, 1, 0, 0, 4000, 8000, 8000}, 0},
        {"150 High", 150, {8, 4, 2, 1, 3000, 4000, 16000}, 1},
        {"210 Low", 210, {13, 8, 4, 2, 7500, 15000, 22000}, 4},
        {"one tick off", 95, {8, 5, 3, 1, 4400, 6500, 8801}, kCustomPreset},
        {"another class's preset", 95, {8, 4, 2, 1, 3000, 4000, 16000}, kCustomPreset},
        {"unknown class", 160, {8, 5, 3, 2, 3000, 4000, 5000}, kCustomPreset},
    };
    // A match needs every field equal within the given class, so one tick off, another class's
    // preset or an unknown class all give kCustomPreset; 150's and 140's Very High share a name
    // but not their values.
    for (const auto& c : cases)
        EXPECT_EQ(GetWFSensitivityIndex(c.freq, c.set), c.index) << c.name;
}

TEST(GetSensitivities, SixPerKnownClassNoneOtherwise) {
    for (int32_t freq : {95, 140, 150, 210})
        EXPECT_EQ(GetSensitivities(freq).size(), 6u) << freq;
    // 160 has no presets, so the list is empty rather than borrowed from another class.
    EXPECT_TRUE(GetSensitivities(160).empty());
    // Stage times of every preset take over in order, so the staircase only steps down.
    for (int32_t freq : {95, 140, 150, 210})
        for (const ThresholdSet& s : GetSensitivities(freq)) {
            EXPECT_LE(s.Thresh2Time, s.Thresh3Time) << freq;
            EXPECT_LE(s.Thresh3Time, s.Thresh4Time) << freq;
        }
}

TEST(WaveformPresetName, ByIndex) {
    const struct {
        int32_t index;
        const char* name;
    } cases[] = {{0, "Very High"}, {1, "High"},     {2, "Normal"}, {3, "Normal-High Temperature"},
                 {4, "Low"},       {5, "Very Low"}, {6, "Custom"}, {7, ""},
                 {-1, ""}};
    // Indices 0 to 6 have names, 6 being Custom; anything outside, negative included, gives an
    // empty name.
    for (const auto& c : cases)
        EXPECT_EQ(WaveformPresetName(c.index), QLatin1String(c.name)) << c.index;
}

} // namespace
