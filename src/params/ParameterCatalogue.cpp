#include "params/ParameterCatalogue.h"

#include "base/DiagnosticLog.h"
#include "params/ParameterErrors.h"

#include <array>
#include <limits>

namespace {

struct CatalogueRow {
    const char* firmwareName;
    const char* nameUserFriendly;
    int16_t address;
    int32_t byteCount;
    bool isSigned;
};

constexpr bool yes = true;
constexpr bool no = false;

// Several names share EEPROM cells: older and newer firmware give the same bytes different
// meanings (8-10, 11-20, 28-29), and each meaning keeps its own descriptor. The name lists pick
// the one that applies to a sensor.
// clang-format off
constexpr std::array<CatalogueRow, ParameterModule::kCatalogueSize> kCatalogue{{
    // FirmwareName, NameUserFriendly, Address, ByteCount, Signed
    {"SerNum", "SerialNumber", 1, 4, no},                                         // 1
    {"RangeCal", "RangeCal", 5, 2, yes},                                          // 2
    {"TemperatureCal", "TemperatureCal", 7, 1, yes},                              // 3
    {"ExtraCaptureEnableTime1", "ExtraCaptureEnableTime1", 8, 1, no},             // 4
    {"ExtraCaptureEnableTime2", "ExtraCaptureEnableTime2", 9, 1, no},             // 5
    {"ExtraCaptureEnableTime3", "ExtraCaptureEnableTime3", 10, 1, no},            // 6
    {"LockoutSpTemp1", "ShortPingBlankingTime1", 8, 1, no},                       // 7
    {"LockoutSpTemp2", "ShortPingBlankingTime2", 9, 1, no},                       // 8
    {"LockoutSpTemp3", "ShortPingBlankingTime3", 10, 1, no},                      // 9
    {"EctcThresh1", "ShortPingThresh1", 11, 1, no},                               // 10
    {"EctcThresh2", "ShortPingThresh2", 12, 1, no},                               // 11
    {"EctcThresh3", "ShortPingThresh3", 13, 1, no},                               // 12
    {"EctcThresh4", "ShortPingThresh4", 14, 1, no},                               // 13
    {"EctcThresh2Time", "ShortPingThreshSwitchTime2", 15, 2, no},                 // 14
    {"EctcThresh3Time", "ShortPingThreshSwitchTime3", 17, 2, no},                 // 15
    {"EctcThresh4Time", "ShortPingThreshSwitchTime4", 19, 2, no},                 // 16
    {"SpThresh1", "ShortPingThresh1", 11, 1, no},                                 // 17
    {"SpThresh2", "ShortPingThresh2", 12, 1, no},                                 // 18
    {"SpThresh3", "ShortPingThresh3", 13, 1, no},                                 // 19
    {"SpThresh4", "ShortPingThresh4", 14, 1, no},                                 // 20
    {"SpThresh2Time", "ShortPingThreshSwitchTime2", 15, 2, no},                   // 21
    {"SpThresh3Time", "ShortPingThreshSwitchTime3", 17, 2, no},                   // 22
    {"SpThresh4Time", "ShortPingThreshSwitchTime4", 19, 2, no},                   // 23
    {"EnableErrors", "EnableErrorReport", 21, 1, no},                             // 24
    {"OutputCalVal", "OutputCalVal", 22, 2, no},                                  // 25
    {"SelfHeatAdjDisabled", "SelfHeatingCorrection", 24, 1, no},                  // 26
    {"LockOut", "LongPingBlankingTime", 28, 2, no},                               // 27
    {"LockOutLp", "LongPingBlankingTime", 28, 2, no},                             // 28
    {"LpThresh1", "LongPingThresh1", 30, 1, no},                                  // 29
    {"LpThresh2", "LongPingThresh2", 31, 1, no},                                  // 30
    {"LpThresh3", "LongPingThresh3", 32, 1, no},                                  // 31
    {"LpThresh4", "LongPingThresh4", 33, 1, no},                                  // 32
    {"LpThresh2Time", "LongPingThreshSwitchTime2", 34, 2, no},                    // 33
    {"LpThresh3Time", "LongPingThreshSwitchTime3", 36, 2, no},                    // 34
    {"LpThresh4Time", "LongPingThreshSwitchTime4", 38, 2, no},                    // 35
    {"IDTag", "IDTag", 40, 1, no},                                                // 36
    {"UserDescrip", "UserDescription", 41, 32, no},                               // 37
    {"Range1", "LinearModeRange1", 73, 2, no},                                    // 38
    {"Range2", "LinearModeRange2", 75, 2, no},                                    // 39
    {"MilliVolts1", "LinearModeRange1Output", 77, 2, no},                         // 40
    {"MilliVolts2", "LinearModeRange2Output", 79, 2, no},                         // 41
    {"CloseSetpointDist", "CloseSetpointDistance", 81, 2, no},                    // 42
    {"FarSetpointDist", "FarSetpointDistance", 83, 2, no},                        // 43
    {"SwitchMode", "OutputMode", 85, 1, no},                                      // 44
    {"LostEchoMilliVolts", "LinearModeNoEchoOutput", 86, 2, no},                  // 45
    {"DigOut", "DigitalOutputs", 88, 1, no},                                      // 46
    {"Hysteresis", "Hysteresis", 90, 1, no},                                      // 47
    {"AverageLen", "AverageSamplesIndex", 91, 1, no},                             // 48
    {"BoxcarAvg", "AverageType", 92, 1, no},                                      // 49
    {"NoEchoTimeout", "NoEchoTimeout", 93, 1, no},                                // 50
    {"SoftwareTriggerMode", "TriggerMode", 94, 1, no},                            // 51
    {"ManualTemperatureCompensation", "TempComp", 95, 1, no},                     // 52
    {"ManualTemperature", "ManualPresetTemp", 96, 1, no},                         // 53
    {"UserSpecMaxRange", "SwitchModeUserMaxRange", 98, 2, no},                    // 54
    {"PingInterval", "PingInterval", 100, 4, no},                                 // 55
    {"error1", "ErrorCode", 104, 1, no},                                          // 56
    {"ECTC", "MinSensingRangeEnabled", 105, 1, no},                               // 57
    {"AbsoluteTargetStrength", "AbsoluteTargetStrength", 106, 1, no},             // 58
    {"LockoutEnableTemperature", "LockoutEnableTemperature", 107, 1, no},         // 59
    {"AlternateCrossovers", "ShortPingEndOfDetectionIndex", 108, 1, no},          // 60
    {"CommNoiseTestDelay", "CommNoiseTestDelay", 109, 1, no},                     // 61
    {"ManufacturingNumber", "ManufacturingNumber", 110, 4, no},                   // 62
    {"CommNoiseWaitMsec", "CommNoiseWaitMsec", 114, 2, no},                       // 63
    {"CommNoiseWait10Usec", "CommNoiseWait10Usec", 116, 1, no},                   // 64
    {"GainSwitchUsecSp", "ShortPingGainSwitchTime", 117, 2, no},                  // 65
    {"LedOperation", "LEDMode", 120, 1, no},                                      // 66
    {"Xmit10V", "TransformerPower", 121, 1, no},                                  // 67
    {"MasterSlave", "MasterSlave", 122, 1, no},                                   // 68
    {"SensorDescriptionEE", "SensorCode", 123, 1, no},                            // 69
    {"GainSwitchUsecLp", "LongPingGainSwitchTime", 125, 2, no},                   // 70
    {"IllegalSettingAddress", "IllegalSettingAddress", 128, 1, no},               // 71
    {"SpStartTime", "SpStartTime", 130, 2, no},                                   // 72
    {"SpEndTime", "SpEndTime", 132, 2, no},                                       // 73
    {"LpStartTime", "LpStartTime", 134, 2, no},                                   // 74
    {"LpEndTime", "LpEndTime", 136, 2, no},                                       // 75
    {"PartNumber", "PartNumber", 200, 4, no},                                     // 76
    {"SelfHeatingCorrections", "SelfHeatingCorrections", 204, 8, no},             // 77
    {"TestGain", "TestGain", 240, 1, no},                                         // 78
    {"TestTransformerVolts", "TestTransformerVolts", 241, 1, no},                 // 79
    {"TestNumberCycles", "TestNumberCycles", 242, 1, no},                         // 80
    {"TestFrequencyCode", "TestFrequencyCode", 243, 1, no},                       // 81
}};
// clang-format on

const QString kSource = QStringLiteral("ParameterModule.GetParameterValueFromImage");
constexpr int64_t kWidestNumber = 8;

// The top bit of these numbers' last byte is not part of the number; reads always drop it.
bool DropsTopBit(const QString& firmwareName) {
    return firmwareName == QLatin1String("SerNum") ||
           firmwareName == QLatin1String("ManufacturingNumber") ||
           firmwareName == QLatin1String("PartNumber");
}

} // namespace

void BuildParameterCatalogue(Settings& catalogue) {
    LogDiagnostic(QStringLiteral("ParameterModule.BuildParameterCatalogue - start"));
    ClearParameterCatalogue(catalogue);
    for (const CatalogueRow& row : kCatalogue)
        catalogue.Add(QLatin1String(row.firmwareName));
    for (const CatalogueRow& row : kCatalogue) {
        Setting& s = catalogue.item(QLatin1String(row.firmwareName));
        s = Setting(QLatin1String(row.firmwareName)); // every placeholder field at its value
        s.SetNameUserFriendly(QLatin1String(row.nameUserFriendly));
        s.SetAddress(row.address);
        s.SetByteCount(row.byteCount);
        s.SetSigned(row.isSigned);
    }
    LogDiagnostic(QStringLiteral("ParameterModule.BuildParameterCatalogue - end"));
}

void ClearParameterCatalogue(Settings& catalogue) {
    while (catalogue.Count() > 0)
        catalogue.Delete(1);
}

QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    std::span<const uint8_t> image) {
    LogDiagnostic(QStringLiteral("ParameterModule.GetParameterValueFromImage - start"));
    const Setting& s = catalogue.item(firmwareName);
    const int64_t first = s.Address();
    const int64_t count = s.ByteCount();
    // An altered descriptor or a short image must end in an error, never in a read outside it.
    if (first < 0 || count < 0 || first + count > static_cast<int64_t>(image.size()))
        throw ParameterErrors::SubscriptOutOfRange(kSource);
    const auto bytes = image.subspan(static_cast<size_t>(first), static_cast<size_t>(count));

    if (s.FirmwareName() == QLatin1String("UserDescrip")) {
        LogDiagnostic(QStringLiteral("ParameterModule.GetParameterValueFromImage - end"));
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
    }

    // No parameter is wider than the eight self-heating bytes; a wider descriptor has been
    // altered and its value would not fit any number type.
    if (count > kWidestNumber)
        throw ParameterErrors::Overflow(kSource);
    const bool dropTopBit = DropsTopBit(s.FirmwareName());
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = bytes[i];
        if (i == 3 && dropTopBit)
            b &= 0x7F;
        sum |= static_cast<uint64_t>(b) << (8 * i);
    }
    LogDiagnostic(QStringLiteral("ParameterModule.GetParameterValueFromImage - end"));

    if (count > 4)
        return QVariant::fromValue<quint64>(sum);
    if (count > 2)
        return QVariant::fromValue<qint64>(static_cast<qint64>(sum));
    auto value = static_cast<int32_t>(sum);
    if (s.Signed()) {
        if (count == 1 && value > 127)
            value -= 256;
        else if (count == 2 && value > 32767)
            value -= 65536;
    }
    return QVariant::fromValue<int32_t>(value);
}

QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    const QByteArray& image) {
    return GetParameterValueFromImage(
        catalogue, firmwareName,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image.constData()),
                                 static_cast<size_t>(image.size())));
}

QString ParameterAddressRange(int address, int byteCount) {
    if (byteCount == 1)
        return QString::number(address);
    return QStringLiteral("%1:%2").arg(address).arg(address + byteCount - 1);
}

QString ParameterTextLine(const QString& label, int address, int byteCount, const QString& value) {
    return label + QStringLiteral(" [") + ParameterAddressRange(address, byteCount) +
           QStringLiteral("] = ") + value;
}

QString ParameterTextLine(const Setting& setting, const QString& value) {
    return ParameterTextLine(setting.NameUserFriendly(), setting.Address(), setting.ByteCount(),
                             value);
}
