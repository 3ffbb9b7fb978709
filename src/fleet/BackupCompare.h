#pragma once

#include "fleet/BackupFolder.h"
#include "fleet/SensorSnapshot.h"

#include <QList>
#include <QString>
#include <functional>

// One parameter whose value differs between the backup and the sensor (or a second backup).
struct ParameterDifference {
    QString name; // the catalogue's firmware name
    int address = 0;
    QString inBackup;
    QString onSensor;
};

struct SensorComparison {
    enum class Kind { Same, Differs, MissingFromBus, NotInBackup };
    Kind kind = Kind::Same;
    int backupIdTag = 0; // 0 for a sensor not in the backup
    int busIdTag = 0;    // 0 for a sensor missing from the bus
    int64_t serialNumber = 0;
    QString model;
    bool matchedBySerial = false;
    // Matched by ID tag while the serial numbers differ: a replaced unit.
    bool serialDiffers = false;
    QList<ParameterDifference> differences;
};

struct ComparisonReport {
    QList<SensorComparison> sensors;
    bool AllEqual() const;
};

// Shows a parameter's value of a snapshot as the caller wants it (the window's units); the
// default is the value as stored.
using ValueFormatter =
    std::function<QString(const SensorSnapshot& snapshot, const QString& firmwareName)>;
QString StoredValueText(const SensorSnapshot& snapshot, const QString& firmwareName);

// Pairs sensors by serial number, else by ID tag, and lists per pair the parameters of the
// backed-up sensor's model and firmware whose values differ; then the sensors missing from
// `current` and those not in `backup`.
ComparisonReport CompareSnapshots(const QList<SensorSnapshot>& backup,
                                  const QList<SensorSnapshot>& current,
                                  const ValueFormatter& format = StoredValueText);

// The backup's sensors as snapshots.
QList<SensorSnapshot> SnapshotsOf(const BackupFolder& folder);

// The report as CSV rows (a header first): ID tags, serial, model, status, parameter, values.
QStringList ComparisonCsv(const ComparisonReport& report);
// The status word of a comparison ("same", "differs", "missing from the bus", "not in the backup").
QString KindText(SensorComparison::Kind kind);
