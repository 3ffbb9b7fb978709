#include "core/FieldRanges.h"

#include <array>
#include <limits>

namespace {
constexpr int64_t kByte = 255;
constexpr int64_t kWord = 65535;
constexpr int64_t kLong = std::numeric_limits<int32_t>::max();
// The sensor reads the averaging from the low four bits of its byte.
constexpr int64_t kAverageIndexMax = 15;
constexpr int64_t kDigOutsMax = 31;
constexpr int kDescriptionLength = 32;

struct AddressRange {
    int address;
    const char* name;
    int64_t min;
    int64_t max;
};

// clang-format off
constexpr int64_t kThresholdMax = FieldRanges::kThresholdIndexCount - 1;
constexpr AddressRange kRecallable[] = {
    {8, "ShortPingBlankingTime1", 0, kByte},   {9, "ShortPingBlankingTime2", 0, kByte},
    {10, "ShortPingBlankingTime3", 0, kByte},
    {11, "ShortPingThresh1", 0, kThresholdMax}, {12, "ShortPingThresh2", 0, kThresholdMax},
    {13, "ShortPingThresh3", 0, kThresholdMax}, {14, "ShortPingThresh4", 0, kThresholdMax},
    {15, "ShortPingThreshSwitchTime2", 0, kWord}, {17, "ShortPingThreshSwitchTime3", 0, kWord},
    {19, "ShortPingThreshSwitchTime4", 0, kWord},
    {24, "SelfHeatingCorrection", 0, 1},
    {28, "LongPingBlankingTime", 0, kWord},
    {30, "LongPingThresh1", 0, kThresholdMax},  {31, "LongPingThresh2", 0, kThresholdMax},
    {32, "LongPingThresh3", 0, kThresholdMax},  {33, "LongPingThresh4", 0, kThresholdMax},
    {34, "LongPingThreshSwitchTime2", 0, kWord}, {36, "LongPingThreshSwitchTime3", 0, kWord},
    {38, "LongPingThreshSwitchTime4", 0, kWord},
    {73, "LinearModeRange1", 0, kWord},         {75, "LinearModeRange2", 0, kWord},
    {77, "LinearModeRange1Output", 0, kWord},   {79, "LinearModeRange2Output", 0, kWord},
    {81, "CloseSetpointDistance", 0, kWord},    {83, "FarSetpointDistance", 0, kWord},
    {85, "OutputMode", 0, kByte},               {86, "LinearModeNoEchoOutput", 0, kWord},
    {90, "Hysteresis", 0, kByte},               {91, "AverageSamplesIndex", 0, kByte},
    {92, "AverageType", 0, kByte},              {93, "NoEchoTimeout", 0, kByte},
    {94, "TriggerMode", 0, kByte},              {95, "TempComp", 0, kByte},
    {96, "ManualPresetTemp", 0, kByte},         {98, "SwitchModeUserMaxRange", 0, kWord},
    {100, "PingInterval", 1, kLong},            {105, "MinSensingRangeEnabled", 0, 2},
    {107, "LockoutEnableTemperature", 0, kByte}, {108, "ShortPingEndOfDetectionIndex", 0, kByte},
    {117, "ShortPingGainSwitchTime", 0, kWord}, {120, "LEDMode", 0, kByte},
    {121, "TransformerPower", 0, kByte},        {122, "MasterSlave", 0, kByte},
    {125, "LongPingGainSwitchTime", 0, kWord},
    {257, "SwitchModeNoEchoOutput", 0, 1},      {258, ">FarSetpoint", 0, 1},
    {259, "MidZone", 0, 3},                     {260, "<CloseSetpoint", 0, 1},
    {261, "ManualBlanking", 0, 1},
};
// clang-format on

QString RangeText(int64_t min, int64_t max) {
    return QString::number(min) + QStringLiteral(" to ") + QString::number(max);
}

// Collects the values that do not fit their fields.
class Check {
public:
    void Number(const char* name, int64_t value, int64_t min, int64_t max) {
        if (value < min || value > max)
            m_found << QLatin1String(name) + QStringLiteral(" = ") + QString::number(value) +
                           QStringLiteral(" is outside ") + RangeText(min, max);
    }
    template <size_t N>
    void Numbers(const std::array<const char*, N>& names, const std::array<int32_t, N>& values,
                 int64_t min, int64_t max) {
        for (size_t i = 0; i < N; ++i)
            Number(names[i], values[i], min, max);
    }
    void Description(const QString& text) {
        bool printable = true;
        for (QChar c : text)
            printable = printable && c.unicode() >= 32 && c.unicode() <= 126;
        if (!printable || text.size() > kDescriptionLength)
            m_found << QStringLiteral("UserDescription \"") + text +
                           QStringLiteral("\" is not 0 to 32 printable characters");
    }
    QStringList Found() const { return m_found; }

private:
    QStringList m_found;
};
} // namespace

std::optional<FieldRange> FieldRanges::ForRecalledAddress(int address) {
    for (const AddressRange& r : kRecallable)
        if (r.address == address)
            return FieldRange{QLatin1String(r.name), r.min, r.max};
    return std::nullopt;
}

QString FieldRanges::RecalledOutOfRange(int address, const FieldRange& range, int64_t value) {
    return QStringLiteral("Recalled ") + range.name + QStringLiteral(" [") +
           QString::number(address) + QStringLiteral("] = ") + QString::number(value) +
           QStringLiteral(" is outside ") + RangeText(range.min, range.max);
}

QStringList FieldRanges::OutOfRange(const EditedParameters& v, const ModelControls& c) {
    Check k;
    if (c.analogOrSwitchOutput) {
        k.Number("Range1", v.range1, 0, kWord);
        k.Number("Range2", v.range2, 0, kWord);
        k.Number("CloseSetpointDist", v.closeSetpoint, 0, kWord);
        k.Number("FarSetpointDist", v.farSetpoint, 0, kWord);
        k.Number("UserSpecMaxRange", v.userSpecMaxRange, 0, kWord);
    }
    k.Number("mV_or_uA1", v.output1, 0, kWord);
    k.Number("mV_or_uA2", v.output2, 0, kWord);
    k.Number("LostEchomV_or_uA", v.noEchoOutput, 0, kWord);
    k.Number("DigOuts", v.digOuts, 0, kDigOutsMax);
    k.Number("Hysteresis", v.hysteresis, 0, kByte);
    k.Number("AverageLen", v.averageLen, 0, kAverageIndexMax);
    k.Number("NoEchoTimeout", v.noEchoTimeout, 0, kByte);
    k.Number("PingInterval", v.pingInterval, 1, kLong);
    k.Number("ManualTemperature", v.manualTemperature, 0, kByte);
    k.Description(v.userDescription);
    k.Number("SelfHeatAdjDisabled", v.selfHeatAdjDisabled, 0, 1);
    k.Numbers<4>({"Thresh1", "Thresh2", "Thresh3", "Thresh4"}, v.thresh, 0, kThresholdMax);
    k.Numbers<3>({"Thresh2Time", "Thresh3Time", "Thresh4Time"}, v.threshTime, 0, kWord);
    if (c.longPingGain) {
        k.Number("GainSwitchUsecLp", v.gainSwitchUsecLp, 0, kWord);
        k.Number("LockOutLp", v.lockOutLp, 0, kWord);
    }
    if (c.shortPing) {
        k.Numbers<4>({"SpThresh1", "SpThresh2", "SpThresh3", "SpThresh4"}, v.spThresh, 0,
                     kThresholdMax);
        k.Numbers<3>({"SpThresh2Time", "SpThresh3Time", "SpThresh4Time"}, v.spThreshTime, 0, kWord);
        k.Number("GainSwitchUsecSp", v.gainSwitchUsecSp, 0, kWord);
        k.Number("AlternateCrossovers", v.alternateCrossovers, 0, kByte);
        k.Numbers<3>({"LockoutSpTemp1", "LockoutSpTemp2", "LockoutSpTemp3"}, v.lockoutSpTemp, 0,
                     kByte);
    }
    if (c.transmitPower)
        k.Number("Xmit10V", v.xmit10V, 0, 1);
    if (c.masterSlave)
        k.Number("MasterSlave", v.masterSlave, 0, kByte);
    if (c.ledOperation)
        k.Number("LedOperation", v.ledOperation, 0, kByte);
    return k.Found();
}
