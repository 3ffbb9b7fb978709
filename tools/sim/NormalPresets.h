#pragma once

// The "Normal" sensitivity preset the factory programs into a new sensor, by model name,
// firmware version and Plus capability. The program names a sensor's sensitivity by comparing
// these EEPROM values with its own preset list; a unit fresh from the factory must read "Normal".
// Typed here from the product description, independent of the program's tables.

#include "Models.h"

#include <string_view>

namespace kestasim {

// A field of -1 is not part of the preset and leaves the EEPROM as it is.
struct NormalPreset {
    const char* models; // model names separated by ';'
    int fwFrom, fwTo;   // firmware versions, inclusive
    bool plus;
    int lockoutSp[3];  // EEPROM 8..10
    int spThresh[4];   // 11..14
    int spTime[3];     // words at 15, 17, 19
    int lockOutLp;     // word at 28
    int lpThresh[4];   // 30..33
    int lpTime[3];     // words at 34, 36, 38
    int altCrossovers; // 108
    int gainSwitchSp;  // word at 117
    int gainSwitchLp;  // word at 125
    int xmit10V;       // 121 bit 0
};

// The Plus capability as the program reads it: none below firmware 60, always on 60 to 68, and
// from 69 on the marker 254 at EEPROM 239.
bool PlusAsReported(int firmware, int plusMarker);

// The preset for this model name, firmware and Plus capability, or null when there is none.
const NormalPreset* FindNormalPreset(std::string_view modelName, int firmware, bool plus);

// Writes the preset's fields into the image; false (image untouched) when there is none.
bool ApplyNormalPreset(std::string_view modelName, int firmware, bool plus, Eeprom* e);

} // namespace kestasim
