#pragma once

#include "fleet/SensorSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class AppState;
class Sensor;

// The sensors the last search accepted, in ID order, bootloader-only units left out (they have
// no settings to keep).
QList<std::shared_ptr<Sensor>> SensorsOfLastSearch(const AppState& app);

// Reads every sensor once, in order. `progress` hears (index, count, ID tag) before each sensor
// and (count, count, 0) at the end; `cancelled` is asked between sensors, and a cancelled read
// returns what it has with *wasCancelled set. Link errors go to the caller.
QList<SensorSnapshot> ReadSnapshots(const QList<std::shared_ptr<Sensor>>& sensors,
                                    const std::function<void(int, int, int)>& progress = {},
                                    const std::function<bool()>& cancelled = {},
                                    bool* wasCancelled = nullptr);

struct BackupWritten {
    QString folder; // the finished folder; empty on failure
    QString error;  // why nothing was kept
};

// A name for backup folders: letters, digits, '-', '_' and '.', not starting with a dot.
bool IsValidBackupName(const QString& name);

// Writes `parent`/`name`-YYYYMMDD-HHMMSS/ (a suffix when that exists) with each sensor's
// settings file, raw EEPROM and annotated dump, and manifest.json. Everything is written into a
// hidden folder beside it and read back; only a complete, checked folder is renamed into place,
// so a failure leaves no backup folder.
BackupWritten WriteBusBackup(const QList<SensorSnapshot>& sensors, const QString& parent,
                             const QString& name, const QString& port,
                             const QDateTime& when = QDateTime::currentDateTime());
