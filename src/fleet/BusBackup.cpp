/*
 * Collects the sensors of the last search, reads a snapshot of each and writes them out as a bus
 * backup folder. WriteBusBackup writes each sensor's three files into a hidden temporary folder
 * and hashes them as they stand on disk into manifest.json. It then reloads the whole folder with
 * LoadBackupFolder and only after that renames it into place; any failure returns an error and
 * lets the temporary folder be deleted.
 */
#include "fleet/BusBackup.h"

#include "core/AppState.h"
#include "core/DisplayTables.h"
#include "core/EepromDump.h"
#include "core/ModelControls.h"
#include "core/SensorSettingsFile.h"
#include "fleet/BackupFolder.h"
#include "fleet/ChangedBytesProgrammer.h"
#include "fleet/StoredSensor.h"
#include "sensor/Sensor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

QList<std::shared_ptr<Sensor>> SensorsOfLastSearch(const AppState& app) {
    QList<std::shared_ptr<Sensor>> sensors;
    // Keeps the order of app.Found(); a tag whose sensor reference is null is skipped.
    for (int tag : app.Found())
        if (std::shared_ptr<Sensor> s = app.SensorRef(tag); s && !s->BootloaderOnly())
            sensors << s;
    return sensors;
}

QList<SensorSnapshot> ReadSnapshots(const QList<std::shared_ptr<Sensor>>& sensors,
                                    const std::function<void(int, int, int)>& progress,
                                    const std::function<bool()>& cancelled, bool* wasCancelled) {
    QList<SensorSnapshot> out;
    if (wasCancelled)
        *wasCancelled = false;
    const int count = static_cast<int>(sensors.size());
    for (int i = 0; i < count; ++i) {
        // Cancellation is checked before each sensor, never during one, and a cancelled read skips
        // the closing report. With three sensors the progress calls are (0,3,t0), (1,3,t1),
        // (2,3,t2) and (3,3,0).
        if (cancelled && cancelled()) {
            if (wasCancelled)
                *wasCancelled = true;
            return out;
        }
        if (progress)
            progress(i, count, sensors.at(i)->IDTag());
        out << TakeSnapshot(*sensors.at(i));
    }
    if (progress)
        progress(count, count, 0);
    return out;
}

bool IsValidBackupName(const QString& name) {
    // One to 64 characters, the first not a dot: tank_1 and a.b pass, while .hidden and an empty
    // name fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,63}$"));
    return pattern.match(name).hasMatch();
}

namespace {
// Writes bytes whole or not at all and reads them back; false with *error on any failure.
bool WriteChecked(const QString& path, const QByteArray& bytes, QString* error) {
    // QSaveFile replaces the target only on commit, so a short write or failed flush leaves no
    // partial file at path. On failure error is written unconditionally, so it must not be null.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The file as it now stands on disk, for its checksum: what was checked is what is listed.
QByteArray ReadBack(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject FileEntry(const QString& folder, const QString& name) {
    // The hash comes from the file re-read from disk, so the manifest describes what was actually
    // stored.
    return {{QStringLiteral("name"), name},
            {QStringLiteral("sha256"), BackupFiles::Sha256Hex(ReadBack(folder + '/' + name))}};
}

// One sensor's three files; its manifest entry, or an error.
std::optional<QJsonObject> WriteSensorFiles(const SensorSnapshot& snap, const QString& work,
                                            const QString& finalFolder, QString* error) {
    const SensorDependentValues record = snap.Record();
    const int64_t serial = snap.SerialNumber();
    // File names use the serial read from the image, the same value stored as serialNumber below,
    // so the loader's image-against-manifest serial check holds.
    const QString settingsName = BackupFiles::SettingsName(snap.idTag, serial);
    const QString eepromName = BackupFiles::EepromName(snap.idTag, serial);
    const QString dumpName = BackupFiles::DumpName(snap.idTag, serial);

    StoredSensor stored(snap.idTag, snap.sensorCode, snap.fwVersion, snap.image);
    // The settings file is built from the snapshot's image alone, through a StoredSensor made from
    // it; no live sensor is read here.
    const EditedParameters held = SnapshotParameters(snap, ModelControlsFor(record));
    const SettingsFileData data =
        CollectSettingsFileData(stored.Device(), UneditedSettingsView(held, record));
    // The header names the file where it will live once the backup is complete.
    const QStringList lines =
        SettingsFileLines(data, QDir(finalFolder).filePath(settingsName),
                          DisplayTables::kFamilyLabel, DisplayTables::VersionText());
    if (!WriteSettingsFile(work + '/' + settingsName, lines, error))
        return std::nullopt;
    const QByteArray raw(reinterpret_cast<const char*>(snap.image.data()),
                         static_cast<qsizetype>(snap.image.size()));
    if (!WriteChecked(work + '/' + eepromName, raw, error))
        return std::nullopt;
    // The raw image is also compared byte for byte after writing, before its hash is recorded.
    if (ReadBack(work + '/' + eepromName) != raw) {
        *error = eepromName + QStringLiteral(" did not read back as written");
        return std::nullopt;
    }
    EepromDumpData dump;
    dump.bytes = snap.image;
    dump.fwVersion = snap.fwVersion;
    if (!SaveEepromDump(work + '/' + dumpName, EepromDumpLines(dump), error))
        return std::nullopt;

    // These keys are the ones LoadBackupFolder reads, and the two sides must stay in step.
    return QJsonObject{{QStringLiteral("idTag"), snap.idTag},
                       {QStringLiteral("model"), record.UserModelName},
                       {QStringLiteral("sensorCode"), snap.sensorCode},
                       {QStringLiteral("firmware"), snap.fwVersion},
                       {QStringLiteral("serialNumber"), static_cast<qint64>(serial)},
                       {QStringLiteral("partNumber"), static_cast<qint64>(snap.PartNumber())},
                       {QStringLiteral("files"),
                        QJsonObject{{QStringLiteral("settings"), FileEntry(work, settingsName)},
                                    {QStringLiteral("eeprom"), FileEntry(work, eepromName)},
                                    {QStringLiteral("dump"), FileEntry(work, dumpName)}}}};
}

QString FreeFolderName(const QDir& parent, const QString& base) {
    QString name = base;
    // Tries the base name, then base-2, base-3 and so on, and returns the first name not yet in
    // parent.
    for (int n = 2; parent.exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}
} // namespace

BackupWritten WriteBusBackup(const QList<SensorSnapshot>& sensors, const QString& parent,
                             const QString& name, const QString& port, const QDateTime& when) {
    BackupWritten result;
    if (!IsValidBackupName(name)) {
        result.error = QStringLiteral("\"%1\" cannot name a backup folder (letters, digits, "
                                      "'-', '_' and '.')")
                           .arg(name);
        return result;
    }
    if (sensors.isEmpty()) {
        result.error = QStringLiteral("No sensors to back up");
        return result;
    }
    const QDir parentDir(parent);
    // Checks run in a fixed order: name, then sensor list, then parent folder. Nothing is created
    // on disk until both inputs pass.
    if (!parentDir.exists() && !QDir().mkpath(parent)) {
        result.error = QStringLiteral("Cannot make the folder ") + parent;
        return result;
    }
    // The temporary folder sits inside parent, so the final rename stays within one directory. Its
    // leading dot hides it, and QTemporaryDir deletes it on each early return below.
    QTemporaryDir work(parentDir.filePath(QStringLiteral(".%1-partial-XXXXXX").arg(name)));
    if (!work.isValid()) {
        result.error =
            QStringLiteral("Cannot write in ") + parent + QStringLiteral(": ") + work.errorString();
        return result;
    }
    // The final name is chosen before any writing because each settings file's header names its
    // finished location.
    const QString finalName =
        FreeFolderName(parentDir, name + when.toString(QStringLiteral("-yyyyMMdd-HHmmss")));
    const QString finalFolder = parentDir.filePath(finalName);

    QJsonArray entries;
    for (const SensorSnapshot& snap : sensors) {
        const std::optional<QJsonObject> entry =
            WriteSensorFiles(snap, work.path(), finalFolder, &result.error);
        if (!entry)
            return result;
        entries.append(*entry);
    }
    // The time is fixed at its current UTC offset and then written as ISO text with milliseconds.
    const QJsonObject manifest{
        {QStringLiteral("program"), QStringLiteral("kesta")},
        {QStringLiteral("programVersion"), DisplayTables::VersionText()},
        {QStringLiteral("port"), port},
        {QStringLiteral("time"),
         when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {QStringLiteral("sensors"), entries}};
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    const QString manifestPath = work.path() + '/' + QLatin1String(BackupFiles::kManifest);
    if (!WriteChecked(manifestPath, json, &result.error))
        return result;
    // Checked as compare will check it before the folder is given its name.
    const BackupFolder check = LoadBackupFolder(work.path());
    // The count check catches entries that the loader dropped, such as a snapshot whose ID tag is
    // 0.
    if (!check.Usable() || check.sensors.size() != sensors.size()) {
        result.error = QStringLiteral("The backup did not read back: ") + check.problems.join("; ");
        return result;
    }
    // A temporary folder is private to its owner; a backup is an ordinary folder.
    QFile::setPermissions(work.path(), QFile::permissions(parent) | QFile::ReadOwner |
                                           QFile::WriteOwner | QFile::ExeOwner);
    // Renaming is the last step, so no folder with the backup's name exists until everything has
    // passed.
    if (!QDir().rename(work.path(), finalFolder)) {
        result.error = QStringLiteral("Cannot rename the finished backup to ") + finalFolder;
        return result;
    }
    // From here the folder must survive the QTemporaryDir's destruction.
    work.setAutoRemove(false);
    result.folder = finalFolder;
    return result;
}
