#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

// Every EEPROM parameter, one row each: where it lives, how wide it is, what it can hold and
// every name it is shown or stored under. The catalogue, the field ranges, the EEPROM-image and
// settings files, the dump, the command-line names and the Sensor's getters all take their
// addresses and names from here, so they cannot disagree.
//
// Pure data: the sensor layer below the catalogue reads its addresses from it too.
namespace ParameterTable {
// Which bits of its bytes the sensor reads. A recalled value may fill the whole byte; what the
// sensor does not read is dropped (and the user told).
enum class Reads { All, LowestBit, LowFourBits };

struct Row {
    std::string_view firmwareName; // catalogue key, firmware name lists, kesta-cli's name
    std::string_view property;     // Sensor property and EEPROM-image file name; empty: none
    std::string_view friendlyName; // NameUserFriendly: the settings-file and report label
    std::string_view dumpLabel;    // label in the EEPROM dump; empty: not dumped
    int address;                   // first byte
    int width;                     // bytes
    bool isSigned;
    int64_t min; // what the field can hold (for the user description: 0 to 0, see width)
    int64_t max;
    Reads reads;
    bool recalled; // taken back from a settings file into the window's edit fields
};

inline constexpr int64_t kByte = 255;
inline constexpr int64_t kWord = 65535;
inline constexpr int64_t kLong = std::numeric_limits<int32_t>::max();
// A threshold is an index into the sensor's 20-entry threshold table.
inline constexpr int64_t kThresholdMax = 19;
// The sensor reads the averaging from the low four bits of its byte.
inline constexpr int64_t kAverageIndexMax = 15;
inline constexpr int64_t kDigOutsMax = 31;

inline constexpr int kRowCount = 81;

namespace detail {
inline constexpr bool yes = true;
inline constexpr bool no = false;
using R = Reads;
// Several names share EEPROM cells: older and newer firmware give the same bytes different
// meanings (8-10, 11-20, 28-29), and each meaning keeps its own row. The name lists pick the
// one that applies to a sensor.
// clang-format off
inline constexpr std::array<Row, kRowCount> kRows{{
    // firmwareName, property, friendlyName, dumpLabel, address, width, signed, min, max, reads, recalled
    {"SerNum", "SerNum", "SerialNumber", "SerNum", 1, 4, no, 0, kLong, R::All, no},
    {"RangeCal", "RangeCal", "RangeCal", "RangeCal", 5, 2, yes, -32768, 32767, R::All, no},
    {"TemperatureCal", "TemperatureCal", "TemperatureCal", "TemperatureCal", 7, 1, yes, -128, 127, R::All, no},
    {"ExtraCaptureEnableTime1", "ExtraCaptureEnableTime1", "ExtraCaptureEnableTime1", "ExtraCaptureEnableTime1", 8, 1, no, 0, kByte, R::All, no},
    {"ExtraCaptureEnableTime2", "ExtraCaptureEnableTime2", "ExtraCaptureEnableTime2", "ExtraCaptureEnableTime2", 9, 1, no, 0, kByte, R::All, no},
    {"ExtraCaptureEnableTime3", "ExtraCaptureEnableTime3", "ExtraCaptureEnableTime3", "ExtraCaptureEnableTime3", 10, 1, no, 0, kByte, R::All, no},
    {"LockoutSpTemp1", "LockoutSpTemp1", "ShortPingBlankingTime1", "LockoutSpTemp1", 8, 1, no, 0, kByte, R::All, yes},
    {"LockoutSpTemp2", "LockoutSpTemp2", "ShortPingBlankingTime2", "LockoutSpTemp2", 9, 1, no, 0, kByte, R::All, yes},
    {"LockoutSpTemp3", "LockoutSpTemp3", "ShortPingBlankingTime3", "LockoutSpTemp3", 10, 1, no, 0, kByte, R::All, yes},
    {"EctcThresh1", "", "ShortPingThresh1", "", 11, 1, no, 0, kThresholdMax, R::All, no},
    {"EctcThresh2", "", "ShortPingThresh2", "", 12, 1, no, 0, kThresholdMax, R::All, no},
    {"EctcThresh3", "", "ShortPingThresh3", "", 13, 1, no, 0, kThresholdMax, R::All, no},
    {"EctcThresh4", "", "ShortPingThresh4", "", 14, 1, no, 0, kThresholdMax, R::All, no},
    {"EctcThresh2Time", "", "ShortPingThreshSwitchTime2", "", 15, 2, no, 0, kWord, R::All, no},
    {"EctcThresh3Time", "", "ShortPingThreshSwitchTime3", "", 17, 2, no, 0, kWord, R::All, no},
    {"EctcThresh4Time", "", "ShortPingThreshSwitchTime4", "", 19, 2, no, 0, kWord, R::All, no},
    {"SpThresh1", "SpThresh1", "ShortPingThresh1", "SpThresh1", 11, 1, no, 0, kThresholdMax, R::All, yes},
    {"SpThresh2", "SpThresh2", "ShortPingThresh2", "SpThresh2", 12, 1, no, 0, kThresholdMax, R::All, yes},
    {"SpThresh3", "SpThresh3", "ShortPingThresh3", "SpThresh3", 13, 1, no, 0, kThresholdMax, R::All, yes},
    {"SpThresh4", "SpThresh4", "ShortPingThresh4", "SpThresh4", 14, 1, no, 0, kThresholdMax, R::All, yes},
    {"SpThresh2Time", "SpThresh2Time", "ShortPingThreshSwitchTime2", "SpThresh2Time", 15, 2, no, 0, kWord, R::All, yes},
    {"SpThresh3Time", "SpThresh3Time", "ShortPingThreshSwitchTime3", "SpThresh3Time", 17, 2, no, 0, kWord, R::All, yes},
    {"SpThresh4Time", "SpThresh4Time", "ShortPingThreshSwitchTime4", "SpThresh4Time", 19, 2, no, 0, kWord, R::All, yes},
    {"EnableErrors", "EnableErrors", "EnableErrorReport", "EnableErrors", 21, 1, no, 0, kByte, R::All, no},
    {"OutputCalVal", "CalVal10V", "OutputCalVal", "CalVal10V", 22, 2, no, 0, kWord, R::All, no},
    {"SelfHeatAdjDisabled", "SelfHeatAdjDisabled", "SelfHeatingCorrection", "SelfHeatAdjDisabled", 24, 1, no, 0, 1, R::All, yes},
    {"LockOut", "", "LongPingBlankingTime", "", 28, 2, no, 0, kWord, R::All, no},
    {"LockOutLp", "LockOutLp", "LongPingBlankingTime", "Long Ping Lockout", 28, 2, no, 0, kWord, R::All, yes},
    {"LpThresh1", "Thresh1", "LongPingThresh1", "Thresh1", 30, 1, no, 0, kThresholdMax, R::All, yes},
    {"LpThresh2", "Thresh2", "LongPingThresh2", "Thresh2", 31, 1, no, 0, kThresholdMax, R::All, yes},
    {"LpThresh3", "Thresh3", "LongPingThresh3", "Thresh3", 32, 1, no, 0, kThresholdMax, R::All, yes},
    {"LpThresh4", "Thresh4", "LongPingThresh4", "Thresh4", 33, 1, no, 0, kThresholdMax, R::All, yes},
    {"LpThresh2Time", "Thresh2Time", "LongPingThreshSwitchTime2", "Thresh2Time", 34, 2, no, 0, kWord, R::All, yes},
    {"LpThresh3Time", "Thresh3Time", "LongPingThreshSwitchTime3", "Thresh3Time", 36, 2, no, 0, kWord, R::All, yes},
    {"LpThresh4Time", "Thresh4Time", "LongPingThreshSwitchTime4", "Thresh4Time", 38, 2, no, 0, kWord, R::All, yes},
    {"IDTag", "IDTag", "IDTag", "IDTag", 40, 1, no, 0, kByte, R::All, no},
    {"UserDescrip", "UserDescription", "UserDescription", "UserDescrip", 41, 32, no, 0, 0, R::All, yes},
    {"Range1", "Range1", "LinearModeRange1", "(Linear)Range1", 73, 2, no, 0, kWord, R::All, yes},
    {"Range2", "Range2", "LinearModeRange2", "(Linear)Range2", 75, 2, no, 0, kWord, R::All, yes},
    {"MilliVolts1", "mV_or_uA1", "LinearModeRange1Output", "(Linear)mV_or_uA1", 77, 2, no, 0, kWord, R::All, yes},
    {"MilliVolts2", "mV_or_uA2", "LinearModeRange2Output", "(Linear)mV_or_uA2", 79, 2, no, 0, kWord, R::All, yes},
    {"CloseSetpointDist", "CloseSetpointDist", "CloseSetpointDistance", "CloseSetpointDist", 81, 2, no, 0, kWord, R::All, yes},
    {"FarSetpointDist", "FarSetpointDist", "FarSetpointDistance", "FarSetpointDist", 83, 2, no, 0, kWord, R::All, yes},
    {"SwitchMode", "SwitchMode", "OutputMode", "SwitchMode", 85, 1, no, 0, 1, R::LowestBit, yes},
    {"LostEchoMilliVolts", "LostEchomV_or_uA", "LinearModeNoEchoOutput", "LostEchomV_or_uA", 86, 2, no, 0, kWord, R::All, yes},
    {"DigOut", "DigOuts", "DigitalOutputs", "DigOut", 88, 1, no, 0, kDigOutsMax, R::All, no},
    {"Hysteresis", "Hysteresis", "Hysteresis", "Hysteresis", 90, 1, no, 0, kByte, R::All, yes},
    {"AverageLen", "AverageLen", "AverageSamplesIndex", "AverageLen", 91, 1, no, 0, kAverageIndexMax, R::LowFourBits, yes},
    {"BoxcarAvg", "BoxcarAvg", "AverageType", "BoxcarAvg", 92, 1, no, 0, 1, R::LowestBit, yes},
    {"NoEchoTimeout", "NoEchoTimeout", "NoEchoTimeout", "NoEchoTimeout", 93, 1, no, 0, kByte, R::All, yes},
    {"SoftwareTriggerMode", "SoftwareTriggerMode", "TriggerMode", "SoftwareTriggerMode", 94, 1, no, 0, 1, R::LowestBit, yes},
    {"ManualTemperatureCompensation", "ManualTemperatureCompensation", "TempComp", "ManualTemperatureCompensation", 95, 1, no, 0, 1, R::LowestBit, yes},
    {"ManualTemperature", "ManualTemperature", "ManualPresetTemp", "ManualTemperature", 96, 1, no, 0, kByte, R::All, yes},
    {"UserSpecMaxRange", "UserSpecMaxRange", "SwitchModeUserMaxRange", "UserSpecMaxRange", 98, 2, no, 0, kWord, R::All, yes},
    {"PingInterval", "PingInterval", "PingInterval", "PingInterval", 100, 4, no, 1, kLong, R::All, yes},
    {"error1", "Errors", "ErrorCode", "Errors", 104, 1, no, 0, kByte, R::All, no},
    {"ECTC", "EnhancedCloseTargetCheck", "MinSensingRangeEnabled", "EnhancedCloseTargetCheck", 105, 1, no, 0, 2, R::All, yes},
    {"AbsoluteTargetStrength", "AbsoluteTargetStrength", "AbsoluteTargetStrength", "AbsoluteTargetStrength", 106, 1, no, 0, kByte, R::All, no},
    {"LockoutEnableTemperature", "LockoutEnableTemperature", "LockoutEnableTemperature", "LockoutEnableTemperature", 107, 1, no, 0, kByte, R::All, yes},
    {"AlternateCrossovers", "AlternateCrossovers", "ShortPingEndOfDetectionIndex", "AlternateCrossovers", 108, 1, no, 0, kByte, R::All, yes},
    {"CommNoiseTestDelay", "CommNoiseTestDelay", "CommNoiseTestDelay", "CommNoiseTestDelay", 109, 1, no, 0, kByte, R::All, no},
    {"ManufacturingNumber", "ManufacturingNumber", "ManufacturingNumber", "ManufacturingNumber", 110, 4, no, 0, kLong, R::All, no},
    {"CommNoiseWaitMsec", "CommNoiseWaitMsec", "CommNoiseWaitMsec", "CommNoiseWaitMsec", 114, 2, no, 0, kWord, R::All, no},
    {"CommNoiseWait10Usec", "CommNoiseWait10Usec", "CommNoiseWait10Usec", "CommNoiseWait10Usec", 116, 1, no, 0, kByte, R::All, no},
    {"GainSwitchUsecSp", "GainSwitchUsecSp", "ShortPingGainSwitchTime", "", 117, 2, no, 0, kWord, R::All, yes},
    {"LedOperation", "LedOperation", "LEDMode", "", 120, 1, no, 0, kByte, R::All, yes},
    {"Xmit10V", "Xmit10V", "TransformerPower", "", 121, 1, no, 0, 1, R::LowestBit, yes},
    {"MasterSlave", "MasterSlave", "MasterSlave", "", 122, 1, no, 0, kByte, R::All, yes},
    {"SensorDescriptionEE", "", "SensorCode", "", 123, 1, no, 0, kByte, R::All, no},
    {"GainSwitchUsecLp", "GainSwitchUsecLp", "LongPingGainSwitchTime", "", 125, 2, no, 0, kWord, R::All, yes},
    {"IllegalSettingAddress", "", "IllegalSettingAddress", "", 128, 1, no, 0, kByte, R::All, no},
    {"SpStartTime", "SpStartTime", "SpStartTime", "", 130, 2, no, 0, kWord, R::All, no},
    {"SpEndTime", "SpEndTime", "SpEndTime", "", 132, 2, no, 0, kWord, R::All, no},
    {"LpStartTime", "LpStartTime", "LpStartTime", "", 134, 2, no, 0, kWord, R::All, no},
    {"LpEndTime", "LpEndTime", "LpEndTime", "", 136, 2, no, 0, kWord, R::All, no},
    {"PartNumber", "PartNumber", "PartNumber", "", 200, 4, no, 0, kLong, R::All, no},
    {"SelfHeatingCorrections", "SelfHeatingCorrections", "SelfHeatingCorrections", "", 204, 8, no, 0, 0, R::All, no},
    {"TestGain", "", "TestGain", "", 240, 1, no, 0, kByte, R::All, no},
    {"TestTransformerVolts", "", "TestTransformerVolts", "", 241, 1, no, 0, kByte, R::All, no},
    {"TestNumberCycles", "", "TestNumberCycles", "", 242, 1, no, 0, kByte, R::All, no},
    {"TestFrequencyCode", "", "TestFrequencyCode", "", 243, 1, no, 0, kByte, R::All, no},
}};
// clang-format on
} // namespace detail

inline constexpr const std::array<Row, kRowCount>& Rows() {
    return detail::kRows;
}

// The row named `name` as firmware name or Sensor property; nullptr for none.
constexpr const Row* Find(std::string_view name) {
    for (const Row& r : detail::kRows)
        if (r.firmwareName == name || r.property == name)
            return &r;
    return nullptr;
}
// The first row with this settings-file label; nullptr for none.
constexpr const Row* FindFriendly(std::string_view friendlyName) {
    for (const Row& r : detail::kRows)
        if (r.friendlyName == friendlyName)
            return &r;
    return nullptr;
}
// The first row at `address`; nullptr for none.
constexpr const Row* FindAt(int address) {
    for (const Row& r : detail::kRows)
        if (r.address == address)
            return &r;
    return nullptr;
}

// The row a settings-file address fills; nullptr when the window takes nothing from there.
constexpr const Row* FindRecalled(int address) {
    for (const Row& r : detail::kRows)
        if (r.recalled && r.address == address)
            return &r;
    return nullptr;
}
// What a recalled value may be: the field's range, or any byte value where the sensor reads
// only some bits (the rest is dropped when the value is applied).
constexpr int64_t RecalledMax(const Row& r) {
    return r.reads == Reads::All ? r.max : kByte;
}

// The row of a name known when the program is built: a misspelt name does not compile.
consteval const Row& Named(std::string_view name) {
    const Row* r = Find(name);
    if (r == nullptr)
        throw "no EEPROM parameter of this name"; // not a constant expression: a build error
    return *r;
}
// The first row under a settings-file label known when the program is built.
consteval const Row& Labelled(std::string_view friendlyName) {
    const Row* r = FindFriendly(friendlyName);
    if (r == nullptr)
        throw "no EEPROM parameter under this label"; // a build error
    return *r;
}
// Its address, for switch labels and getters.
consteval int At(std::string_view name) {
    return Named(name).address;
}

// The byte that tells a Plus sensor (firmware 69 on) and the value it holds then; no catalogue
// parameter, as no firmware lists it.
inline constexpr int kPlusMarkerAddress = 239;
inline constexpr int kPlusMarker = 254;

// Bits of the digital-output byte (88) that settings files name one by one, under addresses
// no byte has: 257 + the bit (the mid zone takes bits 2 and 3); 261 is the window's
// manual-blanking box, kept in no byte at all.
struct BitRow {
    std::string_view friendlyName; // "MidZone"
    std::string_view label;        // "MidZone [88.2:88.3]", as settings files write it
    int address;                   // pseudo-address
    int64_t max;
};
inline constexpr std::array<BitRow, 5> kBitRows{{
    {"SwitchModeNoEchoOutput", "SwitchModeNoEchoOutput [88.0]", 257, 1},
    {">FarSetpoint", ">FarSetpoint [88.1]", 258, 1},
    {"MidZone", "MidZone [88.2:88.3]", 259, 3},
    {"<CloseSetpoint", "<CloseSetpoint [88.4]", 260, 1},
    {"ManualBlanking", "ManualBlanking [261]", 261, 1},
}};
consteval const BitRow& Bit(std::string_view friendlyName) {
    for (const BitRow& b : kBitRows)
        if (b.friendlyName == friendlyName)
            return b;
    throw "no bit field of this name"; // a build error
}
consteval int BitAt(std::string_view friendlyName) {
    return Bit(friendlyName).address;
}
} // namespace ParameterTable

// A name from the parameter table as text.
inline QString TableName(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}
