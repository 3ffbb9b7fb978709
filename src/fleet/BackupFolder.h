#pragma once

#include "fleet/SensorSnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

// A bus backup on disk: one folder holding manifest.json and, per sensor, its settings file, its
// raw EEPROM (256 bytes) and the annotated dump. The manifest names every file with its SHA-256,
// so a file changed after the backup is found before anything is compared or restored.
namespace BackupFiles {
inline constexpr const char* kManifest = "manifest.json";
// The file names of one sensor's three files.
QString SettingsName(int idTag, int64_t serial);
QString EepromName(int idTag, int64_t serial);
QString DumpName(int idTag, int64_t serial);
QString Sha256Hex(const QByteArray& bytes);
} // namespace BackupFiles

// One sensor as the manifest describes it, with the EEPROM its raw file holds.
struct BackedUpSensor {
    SensorSnapshot snapshot;
    QString model; // the model name the window showed
    int64_t serialNumber = 0;
    int64_t partNumber = 0;
    QString settingsFile, eepromFile, dumpFile;
};

struct BackupFolder {
    QString path;
    QString programVersion, port, time;
    QList<BackedUpSensor> sensors;
    // What makes the folder unusable, one line each ("tank-3.bin: SHA-256 does not match the
    // manifest"); empty when every file is as the backup wrote it.
    QStringList problems;
    bool Usable() const { return problems.isEmpty(); }
    const BackedUpSensor* ByIdTag(int idTag) const;
};

// Reads the manifest and checks every file it names against its SHA-256. Never throws: a folder
// that cannot be used comes back with its problems.
BackupFolder LoadBackupFolder(const QString& path);
