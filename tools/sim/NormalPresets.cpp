/*
 * Holds the factory "Normal" sensitivity values, one row per group of model names, firmware range
 * and Plus flag, and writes the matching row into a sensor's EEPROM image. ApplyNormalPreset finds
 * the row through FindNormalPreset, then copies each field that is not X to its fixed byte or word
 * address. PlusAsReported gives the Plus flag to pass in, worked out from the firmware number and
 * the marker byte.
 */
#include "NormalPresets.h"

#include <climits>

namespace kestasim {

namespace {

// Marks a field the row leaves alone; the writers test for it, so no real preset value can be -1.
constexpr int X = -1;              // not part of the preset
constexpr int kAnyLater = INT_MAX; // "this version and above"

// One row per group of models, firmware and Plus capability. Units without Plus carry only the
// long-ping staircase; Plus units carry every field.
constexpr NormalPreset kPresets[] = {
    {"X-510/210;X-530/210",
     1,
     39,
     false,
     {X, X, X},
     {X, X, X, X},
     {X, X, X},
     X,
     {8, 5, 2, 1},
     {5000, 7500, 22000},
     X,
     X,
     X,
     X},
    {"X-510/150;X-515/150;X-530/150",
     1,
     39,
     false,
     {X, X, X},
     {X, X, X, X},
     {X, X, X},
     X,
     {8, 5, 3, 2},
     {3000, 4000, 5000},
     X,
     X,
     X,
     X},
    {"X-510/150;X-515/150;X-530/150",
     60,
     kAnyLater,
     false,
     {X, X, X},
     {X, X, X, X},
     {X, X, X},
     X,
     {8, 6, 3, 1},
     {3750, 4375, 5000},
     X,
     X,
     X,
     X},
    {"X-510/150;X-515/150;X-530/150",
     60,
     kAnyLater,
     true,
     {55, 57, 59},
     {8, 6, 3, 1},
     {2250, 2500, 2750},
     1000,
     {8, 6, 3, 1},
     {3750, 4375, 5000},
     2,
     800,
     2000,
     0},
    {"X-510/95;X-530/95;X-515/95",
     1,
     39,
     false,
     {X, X, X},
     {X, X, X, X},
     {X, X, X},
     X,
     {8, 5, 3, 1},
     {4400, 6500, 8800},
     X,
     X,
     X,
     X},
    {"X-510/95;X-530/95;X-515/95",
     60,
     kAnyLater,
     false,
     {X, X, X},
     {X, X, X, X},
     {X, X, X},
     X,
     {8, 6, 3, 1},
     {3750, 5000, 6250},
     X,
     X,
     X,
     X},
    {"X-510/95;X-530/95;X-515/95",
     60,
     kAnyLater,
     true,
     {85, 90, 95},
     {8, 6, 3, 1},
     {1875, 2125, 2375},
     2000,
     {8, 6, 3, 1},
     {3750, 5000, 6250},
     2,
     1200,
     2200,
     0},
    {"X-710/160;X-730/160",
     60,
     kAnyLater,
     false,
     {X, X, X},
     {X, X, X, X},
     {X, X, X},
     X,
     {15, 10, 5, 1},
     {1063, 1125, 1188},
     X,
     X,
     X,
     X},
    {"X-710/160;X-730/160",
     60,
     kAnyLater,
     true,
     {15, 15, 15},
     {8, 6, 3, 1},
     {400, 425, 450},
     400,
     {15, 10, 5, 1},
     {1063, 1125, 1188},
     2,
     0,
     500,
     0},
    {"X-710/95;X-730/95",
     60,
     kAnyLater,
     false,
     {X, X, X},
     {X, X, X, X},
     {X, X, X},
     X,
     {8, 6, 3, 1},
     {1250, 2500, 3750},
     X,
     X,
     X,
     X},
    {"X-710/95;X-730/95",
     60,
     kAnyLater,
     true,
     {55, 55, 55},
     {6, 4, 2, 1},
     {919, 1103, 1288},
     660,
     {8, 6, 3, 1},
     {1250, 2500, 3750},
     2,
     882,
     1500,
     0},
};

// Whole names only: "X-510/15" must not pass for "X-510/150".
bool ListsModel(std::string_view list, std::string_view name) {
    if (name.empty())
        return false;
    while (!list.empty()) {
        // For the last entry find gives npos, and substr(0, npos) takes the rest of the list, so
        // the final name is compared like the others.
        const size_t end = list.find(';');
        if (list.substr(0, end) == name)
            return true;
        if (end == std::string_view::npos)
            break;
        // Skips the name and its ';': with list "X-510/150;X-515/150" and name "X-515/150", the
        // first pass fails, this leaves "X-515/150", and the second pass matches.
        list.remove_prefix(end + 1);
    }
    return false;
}

void PutByte(Eeprom& e, int address, int value) {
    if (value != X)
        e[size_t(address)] = uint8_t(value);
}

void PutWordIfSet(Eeprom& e, int address, int value) {
    if (value != X)
        PutWord(e, address, value);
}

} // namespace

// Below 60 it is always false; from 60 to 68 it is true whatever the marker; from 69 on it is true
// only for marker 254. E.g. firmware 72 with marker 0 gives false, and firmware 65 with marker 0
// gives true.
bool PlusAsReported(int firmware, int plusMarker) {
    if (firmware < 60)
        return false;
    return firmware <= 68 || plusMarker == 254;
}

// The first row in table order wins. Firmware 40 to 59 falls in no row, so firmware 52 yields null
// for every listed model.
const NormalPreset* FindNormalPreset(std::string_view modelName, int firmware, bool plus) {
    for (const NormalPreset& p : kPresets)
        if (ListsModel(p.models, modelName) && firmware >= p.fwFrom && firmware <= p.fwTo &&
            plus == p.plus)
            return &p;
    return nullptr;
}

// Plus must match a row exactly: asking for plus=true on firmware 1 to 39 finds nothing and
// returns false with the image unchanged.
bool ApplyNormalPreset(std::string_view modelName, int firmware, bool plus, Eeprom* out) {
    const NormalPreset* p = FindNormalPreset(modelName, firmware, plus);
    if (!p)
        return false;
    Eeprom& e = *out;
    // Lockout bytes are consecutive, while the short-ping and long-ping times are words, hence the
    // stride of 2.
    for (int i = 0; i < 3; ++i) {
        PutByte(e, ee::kLockoutSp + i, p->lockoutSp[i]);
        PutWordIfSet(e, ee::kSpThreshTime + 2 * i, p->spTime[i]);
        PutWordIfSet(e, ee::kThreshTime + 2 * i, p->lpTime[i]);
    }
    for (int i = 0; i < 4; ++i) {
        PutByte(e, ee::kSpThresh + i, p->spThresh[i]);
        PutByte(e, ee::kThresh + i, p->lpThresh[i]);
    }
    PutWordIfSet(e, ee::kLockOutLp, p->lockOutLp);
    PutByte(e, ee::kAltCrossovers, p->altCrossovers);
    PutWordIfSet(e, ee::kGainSwitchSp, p->gainSwitchSp);
    PutWordIfSet(e, ee::kGainSwitchLp, p->gainSwitchLp);
    // Only bit 0 is the transmit power; the other bits of the byte are not the preset's.
    if (p->xmit10V != X)
        e[ee::kXmit10V] = uint8_t((e[ee::kXmit10V] & ~1) | (p->xmit10V & 1));
    return true;
}

} // namespace kestasim
