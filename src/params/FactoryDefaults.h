#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Factory default settings by part number (DefaultSettingsModule): what a new sensor of a part
// number leaves the factory with, shown on request in the main window's edit fields.

// One default record, fields in record order.
struct DefaultSettings {
    int32_t selfHeatAdjDisabled = 0; // 0 shows the self-heating correction box ticked
    QString userDescription;
    int32_t range1 = 0; // linear-mode range 1, 1/128 inch
    int32_t range2 = 0;
    int32_t output1 = 0; // output at range 1, mV or uA
    int32_t output2 = 0;
    int32_t closeSetpoint = 0; // switch-mode setpoints
    int32_t farSetpoint = 0;
    int32_t outputMode = 0; // 1 switch mode, otherwise linear mode
    int32_t noEchoOutput = 0;
    int32_t digitalOutputs = 0; // bit 4 close, bit 1 far, bit 0 no echo, bits 2 and 3 mid zone
    int32_t hysteresis = 0;
    int32_t averageLength = 0; // position in the average-length list
    int32_t averageType = 0;   // position in the average-type list
    int32_t noEchoTimeout = 0;
    int32_t triggerMode = 0;             // position in the trigger-mode list
    int32_t temperatureCompensation = 0; // 1 manual, 0 automatic
    int32_t manualTemperature = 0;       // sensor temperature count
    int32_t userMaxRange = 0;
    int32_t pingInterval = 0; // timer ticks
    int32_t minRangeEnabled = 0;
    int32_t spare1 = 0;
    int32_t spare2 = 0;

    bool operator==(const DefaultSettings&) const = default;
};

// A record as the main window keeps it for showing: the digital outputs split into states.
struct DisplayDefaults {
    DefaultSettings values;
    bool closeState = false;  // bit 4
    bool farState = false;    // bit 1
    bool noEchoState = false; // bit 0
    int32_t midZone = 0;      // 2 when bit 3 is set, else bit 2

    bool operator==(const DisplayDefaults&) const = default;
};

inline const QString kPartNumberNotFoundForDefaults =
    QStringLiteral("Part Number Not Found for Defaults");

// The row (21 to 45) of the last row whose pattern text contains prefix; 0 when none does.
// Lets pending window events run after each match.
int FindDefaultsRow(const QString& prefix);
// The pattern text of a row, empty for a row without patterns.
QString DefaultsPatternText(int row);
// The full record of a row; nothing for a row without data.
std::optional<DefaultSettings> DefaultsForRow(int row);
DisplayDefaults ToDisplayDefaults(const DefaultSettings& record);

// Looks up the defaults for a sensor's stored part number (the raw EEPROM value). Found: stores
// them in defaults and returns true. Unavailable or unknown part number: reports
// kPartNumberNotFoundForDefaults through message (the main window's message list), leaves
// defaults as they were and returns false.
bool LoadDefaultsForSensor(int64_t storedPartNumber, DisplayDefaults& defaults,
                           const std::function<void(const QString&)>& message);
