#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// Reading settings files back. The reader does not touch a window: it returns what to apply,
// as (address, value) pairs in file order, and the main window puts each value into the edit
// field for that address, converting from the sensor's units to its display units.
//
// Two layouts exist. Format 1 (second line "SettingsFormat = 1") names every value by its EEPROM
// address. Older files are positional: a header line, then one "label = value" line per value in
// a fixed order:
//   1 to 4   (not applied; position 3 is the model, see LegacyModelName)
//   5        output mode as a truth text ("True" = switch mode)          -> SwitchMode
//   6, 7     range 1, range 2, 1/128 inch                                 -> Range1, 2
//   8, 9     output 1, output 2, thousandths of a volt or milliamp        -> mV_or_uA1, 2
//   10       no-echo output                                               -> LostEchomV_or_uA
//   11, 12   close and far setpoint                                       -> Close/FarSetpointDist
//   13       user maximum range                                           -> UserSpecMaxRange
//   14       hysteresis                                                   -> Hysteresis
//   15       sample rate (ping interval)                                  -> PingInterval
//   16, 17   average type, average length                                 -> BoxcarAvg, AverageLen
//   18       no-echo time-out                                             -> NoEchoTimeout
//   19       trigger mode                                                 -> SoftwareTriggerMode
//   20, 21   manual temperature compensation, preset temperature         -> ManualTemp(Comp)
//   22       user description (text)                                      -> UserDescription
//   23       self-heating correction (1 = adjustment disabled)            -> SelfHeatAdjDisabled
// Positions 10 onwards follow the order of the format-1 layout, which grew out of this one.
// Truth texts ("True"/"False") are taken as 1/0 wherever a number is expected.

// Pseudo-addresses for the bit fields of byte 88 and the manual-blanking flag.
namespace SettingsAddress {
inline constexpr int kNoEchoDigOut = 257; // 88.0
inline constexpr int kFarDigOut = 258;    // 88.1
inline constexpr int kMidZone = 259;      // 88.2:88.3, 0 to 3
inline constexpr int kCloseDigOut = 260;  // 88.4
inline constexpr int kManualBlanking = 261;
inline constexpr int kUserDescription = 41;
inline constexpr int32_t kMissingNumber = -1000;
} // namespace SettingsAddress

inline const QString kMissingText = QStringLiteral("-1000");

// A value from a settings line: text for the user description (address 41), a 32-bit integer
// otherwise. An unreadable value is -1000 (number) or "-1000" (text).
struct SettingValue {
    bool isText = false;
    int32_t number = SettingsAddress::kMissingNumber;
    QString text = kMissingText;

    bool Missing() const {
        return isText ? text == kMissingText : number == SettingsAddress::kMissingNumber;
    }
    bool operator==(const SettingValue&) const = default;
};

struct RecalledSetting {
    int address = -1;
    SettingValue value;
    bool operator==(const RecalledSetting&) const = default;
};

// A message box the window shows when a recall stops (OK button only).
struct SettingsFileMessage {
    QString title;
    QString text;
};

enum class SettingsFileFormat { Unreadable, Format1, Legacy };

struct SettingsRecall {
    SettingsFileFormat format = SettingsFileFormat::Unreadable;
    QString fileModel;                        // as the file names it (legacy names mapped)
    std::optional<SettingsFileMessage> error; // set: apply nothing
    QList<RecalledSetting> settings;          // in file order, accepted addresses only
};

// The address in the line's brackets: 75 for "[75:76]", 257 to 260 for the bits of byte 88;
// -1 when there are no brackets or no number in them.
int GetSettingAddress(const QString& line);

// The value after the first "=": text for address 41 (blank-trimmed), a 32-bit integer
// otherwise; -1000 / "-1000" when it cannot be read.
SettingValue GetSettingValue(const QString& line);

// True for the addresses the main window takes from a settings file.
bool IsRecallableAddress(int address);

// Reads a format-1 file: finds the model line, checks it against onlineModel, collects the
// settings. Lines that do not parse are skipped one by one.
SettingsRecall RecallSettingsFormat1(const QString& path, const QString& onlineModel);

// Reads any settings file: a line "SettingsFormat = 1" after the header hands it to the format-1
// reader, otherwise it is read by position. A file that cannot be opened gives a "File Problem"
// error, never an exception.
SettingsRecall RecallSettingsFile(const QString& path, const QString& onlineModel);
