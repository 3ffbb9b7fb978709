#pragma once

#include "fleet/BackupCompare.h"
#include "fleet/BackupFolder.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Sensor;

// One sensor's restore, as it ended.
struct RestoreResult {
    enum class Outcome {
        Restored,    // written and read back as the backup holds it
        AlreadySame, // nothing differed: nothing written
        NotOnBus,
        NotConfirmed, // a replaced unit nobody said yes to
        WrongModel,   // the backup's model cannot be programmed into this sensor
        Refused,      // a backed-up value its field cannot hold: nothing written
        Incomplete,   // written, but the read-back differs
        LinkFailed,   // the bus failed on the way
    };
    Outcome outcome = Outcome::LinkFailed;
    int backupIdTag = 0;
    int busIdTag = 0;
    QString line; // "ID 3 (serial 24003): restored, 2 bytes written and read back"
    bool Good() const { return outcome == Outcome::Restored || outcome == Outcome::AlreadySame; }
};

// A sensor on the bus with the snapshot taken of it in this job.
struct LiveSensor {
    std::shared_ptr<Sensor> sensor;
    SensorSnapshot snapshot;
};

struct RestoreRequest {
    // Backup ID tags to restore; empty: every sensor of the backup that differs.
    QList<int> idTags;
    // Asked before a sensor whose serial number is not the backup's is written.
    std::function<bool(const SensorComparison&)> confirmReplaced;
    // Hears each sensor as it starts (index, count, bus ID tag) and the programming's steps.
    std::function<void(int, int, int)> progress;
    std::function<void(const QString&)> step;
    // Asked between sensors: a cancelled restore leaves the rest untouched.
    std::function<bool()> cancelled;
};

// Programs the chosen sensors from a usable backup, each through the programming path with
// read-back, writing only the bytes that differ and never the ID tag. A link error ends that
// sensor's restore and is reported for it; the others still run. A folder with problems is
// refused whole: nothing is written.
QList<RestoreResult> RestoreFromBackup(const BackupFolder& backup, const QList<LiveSensor>& bus,
                                       const RestoreRequest& request);
