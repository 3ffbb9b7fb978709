/*
 * Builds the text lines of a format-1 settings file from a SettingsFileData snapshot and writes
 * them. SettingsFileLines puts a path header first and then the lines from PrintDataToFile. Those
 * are the format line, the identity lines without addresses, and then the addressed parameter
 * lines built from the table rows that Labelled returns, with byte 88's bits spelled out through
 * Bits. Which lines appear depends on the firmware version, the sensor code and the data's *Shown
 * flags. The line shapes must satisfy the reader's HasAddressLabel and GetSettingAddress.
 */
#include "params/SettingsFileWriter.h"

#include "base/TextFile.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterTable.h"
#include "params/PartNumberText.h"
#include "sensor/OndoModule.h"
#include "sensor/RoutineLog.h"

namespace {
using ParameterTable::Bit;
using ParameterTable::Labelled;

QString Num(int64_t v) {
    return QString::number(v);
}

// "Label = value" for the identity lines, which carry no address.
QString Plain(const char* label, const QString& value) {
    return QLatin1String(label) + QStringLiteral(" = ") + value;
}

// "Label [address] = value" or "Label [first:last] = value".
QString At(const ParameterTable::Row& row, int64_t value) {
    // The label is the row's friendly name passed through TableName; the row's address and width
    // choose a single bracket or a range bracket.
    return ParameterTextLine(TableName(row.friendlyName), row.address, row.width, Num(value));
}
QString At(const ParameterTable::Row& row, const QString& value) {
    return ParameterTextLine(TableName(row.friendlyName), row.address, row.width, value);
}

// The bit fields of byte 88 are named by pseudo-addresses that no parameter line shape can
// produce, so their labels are spelled out exactly as the reader expects them.
QString Bits(const ParameterTable::BitRow& bit, int value) {
    // No address is added here, so the bit label itself must hold the bracket text that
    // GetSettingAddress tests.
    return TableName(bit.label) + QStringLiteral(" = ") + Num(value);
}

void AppendOutputBlock(QStringList& out, const SettingsFileData& d) {
    // Output mode is written as 1 or 0.
    out << At(Labelled("OutputMode"), d.switchMode ? 1 : 0);
    out << At(Labelled("LinearModeRange1"), d.range1);
    out << At(Labelled("LinearModeRange2"), d.range2);
    out << At(Labelled("LinearModeRange1Output"), d.output1);
    out << At(Labelled("LinearModeRange2Output"), d.output2);
    out << At(Labelled("LinearModeNoEchoOutput"), d.noEchoOutput);
    out << At(Labelled("CloseSetpointDistance"), d.closeSetpoint);
    out << At(Labelled("FarSetpointDistance"), d.farSetpoint);
    // Bit 4 is close, bits 2 and 3 are MidZone (0 to 3), bit 1 is far and bit 0 is no-echo; 29
    // (binary 11101) writes 1, 3, 0 and 1.
    const int dig = d.digitalOutputs;
    out << Bits(Bit("<CloseSetpoint"), (dig >> 4) & 1);
    out << Bits(Bit("MidZone"), (dig >> 2) & 3);
    out << Bits(Bit(">FarSetpoint"), (dig >> 1) & 1);
    out << Bits(Bit("SwitchModeNoEchoOutput"), dig & 1);
    out << At(Labelled("SwitchModeUserMaxRange"), d.userMaxRange);
    // Hysteresis and, further down, the no-echo time-out are written as ready-made text rather
    // than numbers.
    out << At(Labelled("Hysteresis"), d.hysteresisText);
    out << At(Labelled("PingInterval"), d.pingInterval);
    out << At(Labelled("AverageType"), d.averageTypePosition);
    out << At(Labelled("AverageSamplesIndex"), d.averageLength);
    out << At(Labelled("NoEchoTimeout"), d.noEchoTimeoutText);
    out << At(Labelled("TriggerMode"), d.triggerModePosition);
}

void AppendDetectionBlock(QStringList& out, const SettingsFileData& d) {
    // Each group is written only when its flag is set. The arrays are 0-based, while threshold
    // labels count from 1 and switch-time labels from 2.
    if (d.shortPingBlankingShown) {
        out << At(Labelled("ShortPingBlankingTime1"), d.shortPingBlankingTimes[0]);
        out << At(Labelled("ShortPingBlankingTime2"), d.shortPingBlankingTimes[1]);
        out << At(Labelled("ShortPingBlankingTime3"), d.shortPingBlankingTimes[2]);
    }
    if (d.shortPingThresholdsShown) {
        out << At(Labelled("ShortPingThresh1"), d.shortPingThresholds[0]);
        out << At(Labelled("ShortPingThresh2"), d.shortPingThresholds[1]);
        out << At(Labelled("ShortPingThresh3"), d.shortPingThresholds[2]);
        out << At(Labelled("ShortPingThresh4"), d.shortPingThresholds[3]);
        out << At(Labelled("ShortPingThreshSwitchTime2"), d.shortPingSwitchTimes[0]);
        out << At(Labelled("ShortPingThreshSwitchTime3"), d.shortPingSwitchTimes[1]);
        out << At(Labelled("ShortPingThreshSwitchTime4"), d.shortPingSwitchTimes[2]);
    }
    if (d.shortPingGainSwitchTimeShown)
        out << At(Labelled("ShortPingGainSwitchTime"), d.shortPingGainSwitchTime);
    if (d.shortPingEndOfDetectionShown)
        out << At(Labelled("ShortPingEndOfDetectionIndex"), d.shortPingEndOfDetectionIndex);
    if (d.longPingBlankingShown)
        out << At(Labelled("LongPingBlankingTime"), d.longPingBlankingTime);
    if (d.longPingThresholdsShown) {
        out << At(Labelled("LongPingThresh1"), d.longPingThresholds[0]);
        out << At(Labelled("LongPingThresh2"), d.longPingThresholds[1]);
        out << At(Labelled("LongPingThresh3"), d.longPingThresholds[2]);
        out << At(Labelled("LongPingThresh4"), d.longPingThresholds[3]);
        out << At(Labelled("LongPingThreshSwitchTime2"), d.longPingSwitchTimes[0]);
        out << At(Labelled("LongPingThreshSwitchTime3"), d.longPingSwitchTimes[1]);
        out << At(Labelled("LongPingThreshSwitchTime4"), d.longPingSwitchTimes[2]);
    }
    if (d.longPingGainSwitchTimeShown)
        out << At(Labelled("LongPingGainSwitchTime"), d.longPingGainSwitchTime);
}
} // namespace

// Any sensor code other than the two listed gives false.
bool HasLockoutEnableTemperature(int32_t sensorCode, int32_t firmwareVersion) {
    return (sensorCode == 102 && firmwareVersion >= 12) ||
           (sensorCode == 142 && firmwareVersion >= 3);
}

// For code 141 versions up to 3 qualify; for code 101 only versions 7 and 8 do.
bool HasManualBlanking(int32_t sensorCode, int32_t firmwareVersion) {
    return (sensorCode == 141 && firmwareVersion <= 3) ||
           (sensorCode == 101 && (firmwareVersion == 7 || firmwareVersion == 8));
}

QStringList PrintDataToFile(const SettingsFileData& d, const QString& versionText) {
    RoutineLog log("OndoModule.PrintDataToFile");
    // fw60 adds the heating-corrections line and the LED, transformer and master/slave lines, and
    // it suppresses the lockout temperature line.
    const bool fw60 = d.firmwareVersion >= 60;
    QStringList out;
    // The format line comes second in the finished file, after the path header that
    // SettingsFileLines adds.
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
    // A comm-only output unit skips the whole output block, so its file has no output-mode, range
    // or bit lines.
    if (!d.commOnlyOutput)
        AppendOutputBlock(out, d);
    out << At(Labelled("TempComp"), d.manualTemperatureCompensation ? 1 : 0);
    out << At(Labelled("ManualPresetTemp"), d.manualPresetTemperature);
    out << At(Labelled("UserDescription"), d.userDescription);
    // The stored flag means "adjustment disabled", the box means "correction applied".
    if (d.selfHeatingCorrectionShown)
        out << At(Labelled("SelfHeatingCorrection"), d.selfHeatingCorrectionTicked ? 0 : 1);
    if (d.minSensingRangeShown)
        out << At(Labelled("MinSensingRangeEnabled"), d.minSensingRangeState);
    if (fw60) {
        out << At(Labelled("LEDMode"), d.ledMode);
        out << At(Labelled("TransformerPower"), d.transformerPower);
        out << At(Labelled("MasterSlave"), d.masterSlave);
    }
    out << At(Labelled("EnableErrorReport"), d.enableErrorReport);
    if (HasLockoutEnableTemperature(d.sensorCode, d.firmwareVersion) && !fw60)
        out << At(Labelled("LockoutEnableTemperature"), d.lockoutEnableTemperature);
    AppendDetectionBlock(out, d);
    // Needs both the sensor and firmware rule and the shown flag.
    if (HasManualBlanking(d.sensorCode, d.firmwareVersion) && d.manualBlankingShown)
        out << Bits(Bit("ManualBlanking"), d.manualBlankingState);
    return out;
}

QStringList SettingsFileLines(const SettingsFileData& data, const QString& path,
                              const QString& seriesText, const QString& versionText) {
    QStringList out;
    // The header line starts with the path itself.
    out << path + QStringLiteral(", Settings file for ") + seriesText + QStringLiteral(" Sensors");
    out << PrintDataToFile(data, versionText);
    return out;
}

// A pass-through; the result and the error text come from TextFile::WriteLines.
bool WriteSettingsFile(const QString& path, const QStringList& lines, QString* error) {
    return TextFile::WriteLines(path, lines, error);
}
