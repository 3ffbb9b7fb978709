#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The settings file (format 1): one sensor's user settings as "Label [address] = value" lines,
// written from what the main window shows and read back by SettingsFileReader.
//
// The window gathers its values into SettingsFileData; everything here is plain text building,
// so the layout can be checked without a window or a sensor.

// Everything the lines of a format-1 settings file need. Numbers are in the sensor's own units
// (1/128 inch, mV or uA, timer ticks, temperature counts) unless a field says otherwise.
struct SettingsFileData {
    // Identity
    int32_t firmwareVersion = 0;
    QString userModelName;        // the reseller model name the window shows
    int64_t storedPartNumber = 0; // as stored at EEPROM 200, top bit included
    int64_t serialNumber = 0;
    int32_t idTag = 0;
    int32_t sensorCode = 0;
    int32_t errorCode = 0;                           // EEPROM byte 104
    std::array<int32_t, 8> selfHeatingCorrections{}; // signed temperature counts
    bool lowVoltage = false;     // the corrections convert to degrees with another factor
    bool commOnlyOutput = false; // no analog or switch output: the output block is left out

    // Output block (only for sensors with analog or switch outputs)
    bool switchMode = false; // the window's output-mode choice, not the stored one
    int32_t range1 = 0;
    int32_t range2 = 0;
    int32_t output1 = 0;
    int32_t output2 = 0;
    int32_t noEchoOutput = 0;   // EEPROM word 86
    int32_t closeSetpoint = 0;  // EEPROM word 81
    int32_t farSetpoint = 0;    // EEPROM word 83
    int32_t digitalOutputs = 0; // EEPROM byte 88: bit 4 close, bits 2-3 mid zone, 1 far, 0 no echo
    int32_t userMaxRange = 0;   // EEPROM word 98
    QString hysteresisText;     // the hysteresis field as typed
    int64_t pingInterval = 0;
    int32_t averageTypePosition = 0; // 0-based position in the average-type list
    int32_t averageLength = 0;
    QString noEchoTimeoutText;       // the no-echo time-out field as typed
    int32_t triggerModePosition = 0; // 0-based position in the trigger-mode list

    // Always written
    bool manualTemperatureCompensation = false;
    int32_t manualPresetTemperature = 0;
    QString userDescription; // the description field as typed

    bool selfHeatingCorrectionShown = false;
    bool selfHeatingCorrectionTicked = false; // ticked means the correction is applied

    bool minSensingRangeShown = false;
    int32_t minSensingRangeState = 0; // 0 clear, 1 ticked, 2 grey

    // Firmware 60 and above
    int32_t ledMode = 0;
    int32_t transformerPower = 0;
    int32_t masterSlave = 0;

    int32_t enableErrorReport = 0;
    int32_t lockoutEnableTemperature = 0; // written only for the models that have it, below 60

    bool shortPingBlankingShown = false;
    std::array<int32_t, 3> shortPingBlankingTimes{}; // EEPROM 8, 9, 10
    bool shortPingThresholdsShown = false;
    std::array<int32_t, 4> shortPingThresholds{};  // EEPROM 11 to 14
    std::array<int32_t, 3> shortPingSwitchTimes{}; // EEPROM 15, 17, 19
    bool shortPingGainSwitchTimeShown = false;
    int32_t shortPingGainSwitchTime = 0; // EEPROM 117
    bool shortPingEndOfDetectionShown = false;
    int32_t shortPingEndOfDetectionIndex = 0; // EEPROM 108
    bool longPingBlankingShown = false;
    int32_t longPingBlankingTime = 0; // EEPROM 28
    bool longPingThresholdsShown = false;
    std::array<int32_t, 4> longPingThresholds{};  // EEPROM 30 to 33
    std::array<int32_t, 3> longPingSwitchTimes{}; // EEPROM 34, 36, 38
    bool longPingGainSwitchTimeShown = false;
    int32_t longPingGainSwitchTime = 0; // EEPROM 125
    bool manualBlankingShown = false;
    int32_t manualBlankingState = 0; // the box state, 0 clear, 1 ticked
};

namespace SettingsFile {
inline constexpr const char* kFormatLine = "SettingsFormat = 1";
}

// Sensors whose firmware keeps a lockout-enable temperature below firmware 60.
bool HasLockoutEnableTemperature(int32_t sensorCode, int32_t firmwareVersion);
// Sensors with the manual-blanking flag (pseudo-address 261).
bool HasManualBlanking(int32_t sensorCode, int32_t firmwareVersion);

// Lines 2 onwards of a settings file, from "SettingsFormat = 1" to the last setting
// (OndoModule.PrintDataToFile). versionText is the program's version as the window shows it.
QStringList PrintDataToFile(const SettingsFileData& data, const QString& versionText);

// The whole file: the header line (path, ", Settings file for ", seriesText, " Sensors") and then
// the lines of PrintDataToFile.
QStringList SettingsFileLines(const SettingsFileData& data, const QString& path,
                              const QString& seriesText, const QString& versionText);

// Writes the lines with CR LF ends. An existing file is replaced only once the new one is
// complete, so a failed save leaves the previous file as it was. False with *error set on failure.
bool WriteSettingsFile(const QString& path, const QStringList& lines, QString* error = nullptr);
