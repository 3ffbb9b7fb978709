#include "params/SettingsFileWriter.h"

#include "base/TextFile.h"
#include "params/ParameterCatalogue.h"
#include "params/PartNumberText.h"
#include "sensor/OndoModule.h"
#include "sensor/RoutineLog.h"

namespace {
QString Num(int64_t v) {
    return QString::number(v);
}

// "Label = value" for the identity lines, which carry no address.
QString Plain(const char* label, const QString& value) {
    return QLatin1String(label) + QStringLiteral(" = ") + value;
}

// "Label [address] = value" or "Label [first:last] = value".
QString At(const char* label, int address, int byteCount, int64_t value) {
    return ParameterTextLine(QLatin1String(label), address, byteCount, Num(value));
}
QString At(const char* label, int address, int byteCount, const QString& value) {
    return ParameterTextLine(QLatin1String(label), address, byteCount, value);
}

// The bit fields of byte 88 are named by pseudo-addresses that no parameter line shape can
// produce, so they are spelled out here exactly as the reader expects them.
QString Bits(const char* labelWithAddress, int value) {
    return QLatin1String(labelWithAddress) + QStringLiteral(" = ") + Num(value);
}

void AppendOutputBlock(QStringList& out, const SettingsFileData& d) {
    out << At("OutputMode", 85, 1, d.switchMode ? 1 : 0);
    out << At("LinearModeRange1", 73, 2, d.range1);
    out << At("LinearModeRange2", 75, 2, d.range2);
    out << At("LinearModeRange1Output", 77, 2, d.output1);
    out << At("LinearModeRange2Output", 79, 2, d.output2);
    out << At("LinearModeNoEchoOutput", 86, 2, d.noEchoOutput);
    out << At("CloseSetpointDistance", 81, 2, d.closeSetpoint);
    out << At("FarSetpointDistance", 83, 2, d.farSetpoint);
    const int dig = d.digitalOutputs;
    out << Bits("<CloseSetpoint [88.4]", (dig >> 4) & 1);
    out << Bits("MidZone [88.2:88.3]", (dig >> 2) & 3);
    out << Bits(">FarSetpoint [88.1]", (dig >> 1) & 1);
    out << Bits("SwitchModeNoEchoOutput [88.0]", dig & 1);
    out << At("SwitchModeUserMaxRange", 98, 2, d.userMaxRange);
    out << At("Hysteresis", 90, 1, d.hysteresisText);
    out << At("PingInterval", 100, 4, d.pingInterval);
    out << At("AverageType", 92, 1, d.averageTypePosition);
    out << At("AverageSamplesIndex", 91, 1, d.averageLength);
    out << At("NoEchoTimeout", 93, 1, d.noEchoTimeoutText);
    out << At("TriggerMode", 94, 1, d.triggerModePosition);
}

void AppendDetectionBlock(QStringList& out, const SettingsFileData& d) {
    if (d.shortPingBlankingShown) {
        out << At("ShortPingBlankingTime1", 8, 1, d.shortPingBlankingTimes[0]);
        out << At("ShortPingBlankingTime2", 9, 1, d.shortPingBlankingTimes[1]);
        out << At("ShortPingBlankingTime3", 10, 1, d.shortPingBlankingTimes[2]);
    }
    if (d.shortPingThresholdsShown) {
        out << At("ShortPingThresh1", 11, 1, d.shortPingThresholds[0]);
        out << At("ShortPingThresh2", 12, 1, d.shortPingThresholds[1]);
        out << At("ShortPingThresh3", 13, 1, d.shortPingThresholds[2]);
        out << At("ShortPingThresh4", 14, 1, d.shortPingThresholds[3]);
        out << At("ShortPingThreshSwitchTime2", 15, 2, d.shortPingSwitchTimes[0]);
        out << At("ShortPingThreshSwitchTime3", 17, 2, d.shortPingSwitchTimes[1]);
        out << At("ShortPingThreshSwitchTime4", 19, 2, d.shortPingSwitchTimes[2]);
    }
    if (d.shortPingGainSwitchTimeShown)
        out << At("ShortPingGainSwitchTime", 117, 2, d.shortPingGainSwitchTime);
    if (d.shortPingEndOfDetectionShown)
        out << At("ShortPingEndOfDetectionIndex", 108, 1, d.shortPingEndOfDetectionIndex);
    if (d.longPingBlankingShown)
        out << At("LongPingBlankingTime", 28, 2, d.longPingBlankingTime);
    if (d.longPingThresholdsShown) {
        out << At("LongPingThresh1", 30, 1, d.longPingThresholds[0]);
        out << At("LongPingThresh2", 31, 1, d.longPingThresholds[1]);
        out << At("LongPingThresh3", 32, 1, d.longPingThresholds[2]);
        out << At("LongPingThresh4", 33, 1, d.longPingThresholds[3]);
        out << At("LongPingThreshSwitchTime2", 34, 2, d.longPingSwitchTimes[0]);
        out << At("LongPingThreshSwitchTime3", 36, 2, d.longPingSwitchTimes[1]);
        out << At("LongPingThreshSwitchTime4", 38, 2, d.longPingSwitchTimes[2]);
    }
    if (d.longPingGainSwitchTimeShown)
        out << At("LongPingGainSwitchTime", 125, 2, d.longPingGainSwitchTime);
}
} // namespace

bool HasLockoutEnableTemperature(int32_t sensorCode, int32_t firmwareVersion) {
    return (sensorCode == 102 && firmwareVersion >= 12) ||
           (sensorCode == 142 && firmwareVersion >= 3);
}

bool HasManualBlanking(int32_t sensorCode, int32_t firmwareVersion) {
    return (sensorCode == 141 && firmwareVersion <= 3) ||
           (sensorCode == 101 && (firmwareVersion == 7 || firmwareVersion == 8));
}

QStringList PrintDataToFile(const SettingsFileData& d, const QString& versionText) {
    RoutineLog log("OndoModule.PrintDataToFile");
    const bool fw60 = d.firmwareVersion >= 60;
    QStringList out;
    out << QLatin1String(SettingsFile::kFormatLine);
    out << Plain("SoftwareVersion", versionText);
    out << Plain("FirmwareVersion", Num(d.firmwareVersion));
    out << Plain("Model", d.userModelName);
    out << Plain("PartNumber", PartNumberText(d.storedPartNumber));
    out << Plain("SerialNumber", Num(d.serialNumber));
    out << Plain("IDTag", Num(d.idTag));
    out << Plain("SensorCode", Num(d.sensorCode));
    out << Plain("ErrorCode", Num(d.errorCode));
    if (fw60)
        out << Plain("HeatingCorrections", OndoModule::SelfHeatingCorrectionsText(
                                               d.selfHeatingCorrections, d.lowVoltage));
    if (!d.commOnlyOutput)
        AppendOutputBlock(out, d);
    out << At("TempComp", 95, 1, d.manualTemperatureCompensation ? 1 : 0);
    out << At("ManualPresetTemp", 96, 1, d.manualPresetTemperature);
    out << At("UserDescription", 41, 32, d.userDescription);
    // The stored flag means "adjustment disabled", the box means "correction applied".
    if (d.selfHeatingCorrectionShown)
        out << At("SelfHeatingCorrection", 24, 1, d.selfHeatingCorrectionTicked ? 0 : 1);
    if (d.minSensingRangeShown)
        out << At("MinSensingRangeEnabled", 105, 1, d.minSensingRangeState);
    if (fw60) {
        out << At("LEDMode", 120, 1, d.ledMode);
        out << At("TransformerPower", 121, 1, d.transformerPower);
        out << At("MasterSlave", 122, 1, d.masterSlave);
    }
    out << At("EnableErrorReport", 21, 1, d.enableErrorReport);
    if (HasLockoutEnableTemperature(d.sensorCode, d.firmwareVersion) && !fw60)
        out << At("LockoutEnableTemperature", 107, 1, d.lockoutEnableTemperature);
    AppendDetectionBlock(out, d);
    if (HasManualBlanking(d.sensorCode, d.firmwareVersion) && d.manualBlankingShown)
        out << At("ManualBlanking", 261, 1, d.manualBlankingState);
    return out;
}

QStringList SettingsFileLines(const SettingsFileData& data, const QString& path,
                              const QString& seriesText, const QString& versionText) {
    QStringList out;
    out << path + QStringLiteral(", Settings file for ") + seriesText + QStringLiteral(" Sensors");
    out << PrintDataToFile(data, versionText);
    return out;
}

bool WriteSettingsFile(const QString& path, const QStringList& lines, QString* error) {
    return TextFile::WriteLines(path, lines, error);
}
