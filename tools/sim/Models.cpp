/*
 * Holds the simulator's model and factory-defaults tables and builds factory EEPROM images from
 * them. `LookUpModel` turns a code into frequency, output type and supply. `FactoryEeprom`
 * combines that with the part number's defaults row, a generic detection staircase, the
 * frequency's capture window and the nominal calibration value, then applies any Normal preset
 * last. The part number comes from the caller or from `DefaultPartNumber`, and `FindDefaults`
 * matches its first eight characters against the row patterns.
 */
#include "Models.h"

#include "NormalPresets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kestasim {

namespace {

// One row per model code, copied field by field into `ModelInfo` by `LookUpModel`.
struct ModelRow {
    int code;
    const char* name;
    int freq;
    bool current, lowVoltage, dual;
};

// The freq column, not the digits in the name, is what `LookUpModel` reports. Codes 140 and up are
// the current-output rows.
constexpr ModelRow kModels[] = {
    {100, "X-510/210", 210, false, false, false}, {101, "X-510/95", 95, false, false, false},
    {102, "X-510/150", 150, false, false, false}, {104, "X-515/150", 150, false, true, false},
    {105, "X-515/95", 95, false, true, false},    {106, "X-710/160", 150, false, false, true},
    {107, "X-710/95", 95, false, false, true},    {140, "X-530/210", 210, true, false, false},
    {141, "X-530/95", 95, true, false, false},    {142, "X-530/150", 150, true, false, false},
    {146, "X-730/160", 150, true, false, true},   {147, "X-730/95", 95, true, false, true},
};

// Factory defaults by part number: the first eight characters of "730862-6xx" select a row.
struct DefaultsRow {
    // Space-separated eight-character prefixes such as "730862-6". `FindDefaults` finds them by
    // substring search.
    const char* patterns;
    int range1, range2, out1, out2, noEchoOut, manualTemp;
    uint32_t pingInterval;
};

constexpr DefaultsRow kDefaults[] = {
    {"730862-6 730853-6 730857-6", 128, 7680, 1000, 10000, 10250, 143, 250000},
    {"730863-6 730851-6 730855-6", 128, 7680, 4000, 20000, 20500, 143, 250000},
    {"730864-6 730852-6 730856-6", 512, 19968, 1000, 10000, 10250, 143, 125000},
    {"730865-6 730850-6 730854-6", 512, 19968, 4000, 20000, 20500, 143, 125000},
    {"730858-6 730885-6 730886-6", 512, 13824, 1000, 10000, 10250, 143, 250000},
    {"730859-6 730887-6", 512, 13824, 4000, 20000, 20500, 143, 250000},
    {"730860-6 730868-6 730888-6 730889-6", 1024, 27648, 1000, 10000, 10250, 143, 125000},
    {"730861-6 730869-6 730890-6", 1024, 27648, 4000, 20000, 20500, 143, 125000},
    {"730821-6", 512, 10752, 1000, 10000, 10250, 119, 250000},
    {"730842-6", 1024, 19968, 1000, 10000, 10250, 119, 125000},
    {"730883-6", 512, 13824, 1000, 10000, 10250, 143, 250000},
    {"730884-6", 1024, 27648, 1000, 10000, 10250, 143, 125000},
    {"730870-6", 512, 13824, 1000, 10000, 10250, 143, 250000},
    {"730862-5 730853-5 730857-5 730840-5", 128, 7680, 1000, 10000, 10250, 143, 250000},
    {"730863-5 730851-5 730855-5", 128, 7680, 4000, 20000, 20500, 143, 250000},
    {"730864-5 730852-5 730856-5", 512, 19968, 1000, 10000, 10250, 143, 125000},
    {"730865-5 730850-5 730854-5", 512, 19968, 4000, 20000, 20500, 143, 125000},
    {"730858-5 730885-5 730886-5", 512, 10752, 1000, 10000, 10250, 143, 250000},
    {"730859-5 730887-5", 512, 10752, 4000, 20000, 20500, 143, 250000},
    {"730860-5 730868-5 730888-5 730889-5", 1536, 19968, 1000, 10000, 10250, 143, 125000},
    {"730861-5 730869-5 730890-5", 1536, 19968, 4000, 20000, 20500, 143, 125000},
    {"730866-5", 512, 10752, 1000, 10000, 10250, 143, 250000},
    {"730867-5", 512, 10752, 4000, 20000, 20500, 143, 250000},
    {"730866-6", 512, 13824, 1000, 10000, 10250, 143, 250000},
    {"730867-6", 512, 13824, 4000, 20000, 20500, 143, 250000},
};

// Example: 730864601 becomes "730864601", then "730864-601", then the prefix "730864-6", which
// matches the third row. The top bit is masked off first. Numbers with fewer than four digits give
// nullptr, as does a prefix no row lists.
const DefaultsRow* FindDefaults(uint32_t partNumber) {
    const std::string digits = std::to_string(partNumber & 0x7fffffffu);
    if (digits.size() < 4)
        return nullptr;
    const std::string text =
        digits.substr(0, digits.size() - 3) + "-" + digits.substr(digits.size() - 3);
    const std::string prefix = text.substr(0, 8);
    const DefaultsRow* found = nullptr;
    for (const auto& row : kDefaults) // the later row wins where two list the same prefix
        if (std::strstr(row.patterns, prefix.c_str()))
            found = &row;
    return found;
}

// A generic detection staircase by frequency (four threshold indexes, three step times) for
// models and firmware that have no sensitivity preset of their own (see NormalPresets.h).
struct ThresholdSet {
    int t[4];
    int time[3];
};
// 150 kHz and any unrecognised frequency share the last set.
ThresholdSet GenericThresholds(int freq) {
    if (freq == 95)
        return {{8, 5, 3, 1}, {4400, 6500, 8800}};
    if (freq == 210)
        return {{8, 5, 2, 1}, {5000, 7500, 22000}};
    return {{8, 5, 3, 2}, {3000, 4000, 5000}};
}

} // namespace

// An unknown code gets `known` false, an empty name and freq 150, so thresholds and the waveform
// window still have a frequency class to use.
ModelInfo LookUpModel(int code) {
    for (const auto& m : kModels)
        if (m.code == code)
            return {m.code, m.name, m.freq, m.current, m.lowVoltage, m.dual, true};
    ModelInfo foreign;
    foreign.code = code;
    foreign.freq = 150;
    return foreign;
}

// Below firmware 60, every model gets 935. From 60 on, voltage output gets 3800, and current
// output gets 3885 with one transducer or 3945 with two.
int NominalCalVal(const ModelInfo& model, int firmware) {
    if (firmware < 60)
        return 935;
    if (!model.currentOutput)
        return 3800;
    return model.dualTransducer ? 3945 : 3885;
}

// Frequencies other than 95 and 210 get the 150 kHz window. Only at 210 does low voltage narrow
// the window.
WaveformWindow WindowFor(int freq, bool lowVoltage) {
    if (freq == 95)
        return {1680, 104, 39272, 1.25};
    if (freq == 210)
        return {lowVoltage ? 320 : 400, 57, lowVoltage ? 9755.2 : 9309.6, 5};
    return {800, 70, 18676, 2.5};
}

// Example: code 140 with firmware 72 gives 730863 * 1000 + 601 = 730863601. Codes 104 and 105
// return fixed numbers whatever the firmware. Unknown codes fall back to family 730864.
uint32_t DefaultPartNumber(int code, int firmware) {
    const uint32_t generation = firmware >= 60 ? 601 : 501;
    uint32_t family = 730864;
    switch (code) {
    case 100:
        family = 730862;
        break;
    case 140:
        family = 730863;
        break;
    case 101:
        family = 730860;
        break;
    case 141:
        family = 730861;
        break;
    case 102:
        family = 730864;
        break;
    case 142:
        family = 730865;
        break;
    case 104:
        return 730821601;
    case 105:
        return 730842601;
    case 106:
        family = 730858;
        break;
    case 146:
        family = 730859;
        break;
    case 107:
        family = 730868;
        break;
    case 147:
        family = 730869;
        break;
    default:
        break;
    }
    return family * 1000 + generation;
}

// Every byte is zeroed first, so any address not written below reads 0.
bool FactoryEeprom(const FactoryIdentity& who, Eeprom* out) {
    Eeprom& e = *out;
    e.fill(0);
    const ModelInfo model = LookUpModel(who.code);
    const uint32_t part =
        who.partNumber ? who.partNumber : DefaultPartNumber(who.code, who.firmware);
    const DefaultsRow* row = FindDefaults(part);
    // The fallback's zero outputs are never written; the current/voltage choices below replace
    // them when no row is found.
    static const DefaultsRow kFallback = {"", 512, 13824, 0, 0, 0, 143, 250000};
    const DefaultsRow& d = row ? *row : kFallback;
    const bool current = model.currentOutput;

    PutLong(e, ee::kSerial, who.serial);
    // The works order the unit was built under; the factory bench shows it.
    PutLong(e, ee::kManufacturingNumber, 2600000 + who.serial % 100000);
    e[ee::kIdTag] = uint8_t(who.idTag);
    for (int i = 0; i < 32; ++i)
        e[ee::kDescription + i] = ' ';

    // Analog span and switch setpoints straight from the part number's row.
    PutWord(e, ee::kRange1, d.range1);
    PutWord(e, ee::kRange2, d.range2);
    // Without a defaults row, the output span follows the model's output type.
    PutWord(e, ee::kOut1, row ? d.out1 : current ? 4000 : 1000);
    PutWord(e, ee::kOut2, row ? d.out2 : current ? 20000 : 10000);
    PutWord(e, ee::kLostEcho, row ? d.noEchoOut : current ? 20500 : 10250);
    PutWord(e, ee::kCloseSp, d.range1);
    PutWord(e, ee::kFarSp, d.range2);
    PutWord(e, ee::kUserMaxRange, d.range2);
    e[ee::kSwitchMode] = 0;
    e[ee::kDigOuts] = 0;
    e[ee::kHysteresis] = 5;
    e[ee::kAverageLen] = 0;
    e[ee::kBoxcar] = 1;
    e[ee::kNoEchoTimeout] = 1;
    e[ee::kSoftwareTrigger] = 0;
    e[ee::kManualComp] = 0;
    // Low-voltage models always get 119, overriding the row's value.
    e[ee::kManualTemp] = uint8_t(model.lowVoltage ? 119 : d.manualTemp);
    PutLong(e, ee::kPingInterval, d.pingInterval);
    e[ee::kCloseTargetCheck] = 1;

    // Detection settings a new unit leaves the factory with, so a waveform plot has its staircase.
    const ThresholdSet th = GenericThresholds(model.freq);
    for (int i = 0; i < 4; ++i) {
        e[ee::kSpThresh + i] = uint8_t(th.t[i]);
        e[ee::kThresh + i] = uint8_t(th.t[i]);
    }
    for (int i = 0; i < 3; ++i) {
        PutWord(e, ee::kSpThreshTime + 2 * i, th.time[i]);
        PutWord(e, ee::kThreshTime + 2 * i, th.time[i]);
    }
    const WaveformWindow w = WindowFor(model.freq, model.lowVoltage);
    // Short-pulse lockout in 10 µs steps: 95 kHz gives 60, i.e. 600 µs.
    const int spLockout10us = model.freq == 95 ? 60 : model.freq == 150 ? 35 : 20;
    for (int i = 0; i < 3; ++i)
        e[ee::kLockoutSp + i] = uint8_t(spLockout10us);
    // Long-pulse lockout in Timer1 ticks. For each class the product is 1500: 1.25 * 1200, 2.5 *
    // 600 and 5 * 300.
    PutWord(e, ee::kLockOutLp,
            int(std::lround(w.ticksPerUs * (model.freq == 95    ? 1200
                                            : model.freq == 150 ? 600
                                                                : 300))));
    e[ee::kEnableErrors] = 1;
    PutWord(e, ee::kCalVal, NominalCalVal(model, who.firmware));
    PutWord(e, ee::kGainSwitchSp, model.freq == 95 ? 2000 : model.freq == 150 ? 1000 : 600);
    PutWord(e, ee::kGainSwitchLp, model.freq == 95 ? 4000 : model.freq == 150 ? 2000 : 1200);
    e[ee::kLockoutTemp] = 153;
    e[ee::kAltCrossovers] = 1;
    // At 150 kHz, start is 70 * 2.5 = 175 ticks and end is 18676 * 2.5 = 46690 ticks. Both fit in
    // the 16-bit words written below.
    const int startTicks = int(std::lround(w.startUs * w.ticksPerUs));
    const int endTicks = int(std::lround(w.endUs * w.ticksPerUs));
    PutWord(e, ee::kSpStart, startTicks);
    PutWord(e, ee::kSpEnd, endTicks);
    PutWord(e, ee::kLpStart, startTicks);
    PutWord(e, ee::kLpEnd, endTicks);
    PutLong(e, ee::kPartNumber, part);
    // The preset lookup reads the Plus marker back through `PlusAsReported`, so this byte must be
    // set before it.
    e[ee::kPlus] = who.plus ? 254 : 255;
    // Last, so the preset wins over the frequency's generic detection settings above.
    ApplyNormalPreset(model.name, who.firmware, PlusAsReported(who.firmware, e[ee::kPlus]), &e);
    // The image is complete either way; false only reports that the fallback row was used.
    return row != nullptr;
}

} // namespace kestasim
