#pragma once

#include "bundle/archive/BundleArchive.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The sensors a support bundle describes, as `sensors/<ID tag>/identity.json` and its EEPROM
// file give them: what a replay needs to put the same bus back together. Every number is checked
// against what a sensor can hold, so a replay never acts on a value no sensor could have had.
struct BundledEcho {
    int32_t trace = 0; // the data file's trace it was read from
    bool shortPing = false;
    bool highGain = false;
    double distanceIn = 0.0; // the strongest echo past the ring-down
    int32_t sample = 0;      // its height as the sensor sent it (0..255 over the receiver's scale)
    double volts = 0.0;      // the same as the viewer shows it
};

struct BundledSensor {
    int32_t idTag = 0;
    bool bootloaderOnly = false;
    int32_t code = 0;
    QString model;
    int32_t firmware = 0;
    bool plus = false;
    uint32_t serial = 0;
    uint32_t partNumber = 0;
    std::array<uint8_t, 256> eeprom{};
    bool statusKnown = false;
    bool detected = false;
    int32_t range = 0;            // 1/128 inch
    int32_t temperatureCount = 0; // the sensor's raw count
    int32_t strength = 0;         // percent, as the status shows it
    std::optional<BundledEcho> echo;
};

namespace BundledSensors {
inline constexpr int32_t kMaxIDTag = 32;
// The folder of one sensor's files and the names inside it.
QString Folder(int32_t idTag);
inline const QString kIdentity = QStringLiteral("identity.json");
inline const QString kEeprom = QStringLiteral("eeprom.bin");
inline const QString kSettings = QStringLiteral("settings.txt");
inline const QString kWaveform = QStringLiteral("waveform.plot");

// The identity file of a sensor (the EEPROM goes in its own file).
QByteArray IdentityJson(const BundledSensor& sensor);

// Every sensor of the bundle, ordered by ID tag; nullopt with a message naming the sensor and
// the value that is wrong.
std::optional<QList<BundledSensor>> Read(const BundleArchive::Contents& contents, QString* error);
} // namespace BundledSensors
