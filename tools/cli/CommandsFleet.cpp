// backup, compare and restore: the whole bus at once.
#include "CliCommands.h"
#include "CliSession.h"
#include "FinishingWrites.h"
#include "ParameterAccess.h"
#include "ParameterNames.h"

#include "core/ModelControls.h"
#include "core/UserSelections.h"
#include "fleet/BackupCompare.h"
#include "fleet/BusBackup.h"
#include "fleet/BusRestore.h"
#include "fleet/ChangedBytesProgrammer.h"
#include "sensor/Sensor.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Exit code for a backup folder that cannot be used; UsableBackup throws it for both the backup
// being compared or restored and the one given with --against.
constexpr int kExitBadBackup = 2;

// The sensors the window's search range finds, in ID order.
QList<std::shared_ptr<Sensor>> SearchBus(CliSession& session) {
    // A tag is kept only if the app holds a sensor object for it that is not bootloader-only. Any
    // other found tag is reported on stderr and dropped, so the result can be shorter than the
    // search's list.
    const QList<int> found =
        session.Search(Selections().StartSearchID, Selections().StopSearchID, false, true);
    QList<std::shared_ptr<Sensor>> sensors;
    for (int tag : found) {
        std::shared_ptr<Sensor> s = session.App().SensorRef(tag);
        if (s && !s->BootloaderOnly())
            sensors << s;
        else
            Console::Err(
                QStringLiteral("ID %1 answers only through its bootloader: left out").arg(tag));
    }
    return sensors;
}

// Reads a snapshot of every given sensor inside the session's guard, with a progress line per
// sensor. The index is zero-based, so index 2 of count 5 shows as "3 of 5". A call with index
// equal to count prints nothing.
QList<SensorSnapshot> ReadBus(CliSession& session, const QList<std::shared_ptr<Sensor>>& bus) {
    return session.Guard([&] {
        return ReadSnapshots(bus, [](int index, int count, int tag) {
            if (index < count)
                Console::ProgressLine(
                    QStringLiteral("Reading ID %1 (%2 of %3)").arg(tag).arg(index + 1).arg(count));
        });
    });
}

// Loads the folder and refuses it unless Usable() holds. Every listed problem goes into the
// failure message on its own indented line, under exit code 2.
BackupFolder UsableBackup(const QString& path) {
    BackupFolder folder = LoadBackupFolder(path);
    if (!folder.Usable())
        throw CliFailure{
            kExitBadBackup,
            QStringLiteral("%1 is not a usable backup:\n  ").arg(QDir::toNativeSeparators(path)) +
                folder.problems.join(QStringLiteral("\n  "))};
    return folder;
}

// Values in the window's units where the window edits the parameter, else as stored.
ValueFormatter UnitsFormatter(const CliSession& session) {
    // The lambda holds the session by reference, so the formatter must not be called after that
    // session is gone; Compare uses it only while its session is alive.
    return [&session](const SensorSnapshot& snap, const QString& name) {
        const ParameterAccess* p = ParameterAccessTable::Find(ParameterNames::FirmwareName(name));
        const SensorDependentValues record = snap.Record();
        // Falls back to the stored value when the name has no access entry or the entry does not
        // apply to this snapshot's record.
        if (!p || !ParameterAccessTable::Has(*p, record))
            return StoredValueText(snap, name);
        const EntryContext context = session.Context(record);
        const EditedParameters values = SnapshotParameters(snap, ModelControlsFor(record));
        const QString unit = ParameterAccessTable::Unit(*p, context);
        const QString text = ParameterAccessTable::Text(*p, values, context);
        // The unit is joined with one space, or left off when it is empty.
        return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
    };
}

// A zero tag prints as "-", while the JSON output leaves zero tags out altogether.
QString Tag(int tag) {
    return tag ? QString::number(tag) : QStringLiteral("-");
}

// JSON mode prints one compact object holding "equal" and a "sensors" array, then returns. Text
// mode prints a head line per sensor, an indented line per difference, and a closing verdict.
void PrintReport(const ComparisonReport& report, bool json) {
    if (json) {
        QJsonArray sensors;
        for (const SensorComparison& c : report.sensors) {
            QJsonArray diffs;
            for (const ParameterDifference& d : c.differences)
                diffs.append(QJsonObject{{QStringLiteral("name"), d.name},
                                         {QStringLiteral("address"), d.address},
                                         {QStringLiteral("backup"), d.inBackup},
                                         {QStringLiteral("sensor"), d.onSensor}});
            QJsonObject o{{QStringLiteral("status"), KindText(c.kind)},
                          {QStringLiteral("serialNumber"), static_cast<qint64>(c.serialNumber)},
                          {QStringLiteral("model"), c.model},
                          {QStringLiteral("differences"), diffs}};
            // A zero tag or a false serialDiffers is left out of the object rather than written as
            // 0 or false.
            if (c.backupIdTag)
                o.insert(QStringLiteral("backupId"), c.backupIdTag);
            if (c.busIdTag)
                o.insert(QStringLiteral("busId"), c.busIdTag);
            if (c.serialDiffers)
                o.insert(QStringLiteral("serialDiffers"), true);
            sensors.append(o);
        }
        Console::Out(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("equal"), report.AllEqual()},
                                      {QStringLiteral("sensors"), sensors}})
                .toJson(QJsonDocument::Compact)));
        return;
    }
    for (const SensorComparison& c : report.sensors) {
        // The two tags fill %1 and %2 in one multi-arg call, so a tag's text cannot be re-read as
        // a placeholder by the later arg() calls.
        QString head = QStringLiteral("ID %1 -> %2  serial %3  %4: %5")
                           .arg(Tag(c.backupIdTag), Tag(c.busIdTag))
                           .arg(c.serialNumber)
                           .arg(c.model, KindText(c.kind));
        if (c.serialDiffers)
            head += QStringLiteral(" (matched by ID tag; serial number differs: a replaced unit?)");
        Console::Out(head);
        for (const ParameterDifference& d : c.differences)
            Console::Out(
                QStringLiteral("    %1: backup %2, sensor %3").arg(d.name, d.inBackup, d.onSensor));
    }
    Console::Out(report.AllEqual() ? QStringLiteral("Equal") : QStringLiteral("Differences found"));
}

// Parses --id as a comma list and keeps the order of first appearance without duplicates, so "3,
// 5,3" gives [3, 5]. With no --id the list is empty.
QList<int> IdList(const Arguments& args) {
    QList<int> ids;
    const std::optional<QString> text = args.Value(QStringLiteral("id"));
    if (!text)
        return ids;
    for (const QString& part : text->split(QLatin1Char(','))) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        // An empty part, such as the one in "3,,5", fails toInt and stops the command with a usage
        // error, as does any tag outside 1 to kMaxIDTag.
        if (!ok || id < 1 || id > AppState::kMaxIDTag)
            throw CliFailure{kExitUsage, QStringLiteral("--id takes ID tags from 1 to %1 "
                                                        "separated by commas: \"%2\"")
                                             .arg(AppState::kMaxIDTag)
                                             .arg(*text)};
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}
} // namespace

// The name is checked before the port is opened, so a bad --name touches no sensor. A bus where
// nothing answers fails with kExitSensor.
int CliCommands::Backup(const Arguments& args) {
    if (args.words.size() != 1)
        throw CliFailure{kExitUsage, QStringLiteral("Usage: kesta-cli backup DIR [--name NAME]")};
    const QString name = args.Value(QStringLiteral("name")).value_or(QStringLiteral("backup"));
    if (!IsValidBackupName(name))
        throw CliFailure{kExitUsage, QStringLiteral("--name takes letters, digits, '-', '_' and "
                                                    "'.': \"%1\"")
                                         .arg(name)};
    CliSession session(args);
    session.Open();
    const QList<std::shared_ptr<Sensor>> bus = SearchBus(session);
    if (bus.isEmpty())
        throw CliFailure{kExitSensor,
                         QStringLiteral("No sensor answers on port %1").arg(session.PortNumber())};
    // Everything is read before a file is made: a bus failure half-way leaves no folder.
    const QList<SensorSnapshot> snapshots = ReadBus(session, bus);
    // The port number goes to WriteBusBackup as text. An empty folder path in the result means no
    // backup was written, and written.error says why.
    const BackupWritten written = WriteBusBackup(snapshots, args.words.at(0), name,
                                                 QStringLiteral("%1").arg(session.PortNumber()));
    if (written.folder.isEmpty())
        throw CliFailure{kExitUsage, QStringLiteral("No backup was made: ") + written.error};
    // The folder path alone goes to stdout, where a script can take it; the count goes to stderr.
    Console::Out(QDir::toNativeSeparators(written.folder));
    Console::Err(QStringLiteral("%1 sensors backed up and checked").arg(snapshots.size()));
    return kExitOk;
}

// Compares a backup with the live bus, or with a second backup when --against is given. In that
// case the bus is never opened.
int CliCommands::Compare(const Arguments& args) {
    if (args.words.size() != 1)
        throw CliFailure{kExitUsage,
                         QStringLiteral("Usage: kesta-cli compare DIR [--against DIR2] [--json]")};
    const BackupFolder backup = UsableBackup(args.words.at(0));
    const bool json = args.Flag(QStringLiteral("json"));
    CliSession session(args);
    QList<SensorSnapshot> current;
    if (const std::optional<QString> other = args.Value(QStringLiteral("against"))) {
        current = SnapshotsOf(UsableBackup(*other));
    } else {
        session.Open();
        current = ReadBus(session, SearchBus(session));
    }
    const ComparisonReport report =
        CompareSnapshots(SnapshotsOf(backup), current, UnitsFormatter(session));
    PrintReport(report, json);
    // Any difference gives kExitSensor, so a script can test the exit code alone.
    return report.AllEqual() ? kExitOk : kExitSensor;
}

// Every argument, including --id, is checked before the port opens. A replaced unit, matched by
// tag but with another serial number, is restored only with --yes; otherwise its line goes to
// stderr and it is refused.
int CliCommands::Restore(const Arguments& args) {
    if (args.words.size() != 1)
        throw CliFailure{kExitUsage,
                         QStringLiteral("Usage: kesta-cli restore DIR [--id N,...] [--yes]")};
    const BackupFolder backup = UsableBackup(args.words.at(0));
    RestoreRequest request;
    request.idTags = IdList(args);
    const bool yes = args.Flag(QStringLiteral("yes"));
    request.confirmReplaced = [yes](const SensorComparison& c) {
        if (!yes)
            Console::Err(QStringLiteral("ID %1: its serial number is not the backup's %2; "
                                        "--yes restores a replaced unit")
                             .arg(c.busIdTag)
                             .arg(c.serialNumber));
        return yes;
    };
    request.step = [](const QString& line) { Console::ProgressLine(line); };
    CliSession session(args);
    session.Open();
    const QList<std::shared_ptr<Sensor>> sensors = SearchBus(session);
    const QList<SensorSnapshot> snapshots = ReadBus(session, sensors);
    QList<LiveSensor> bus;
    // Pairs each sensor with the snapshot at the same index, which assumes ReadBus returns one
    // snapshot per sensor in the order given.
    for (qsizetype i = 0; i < sensors.size(); ++i)
        bus << LiveSensor{sensors[i], snapshots[i]};
    // Made before any restore write, so that ExitCode at the end can account for the writes made
    // through this link.
    const FinishingWrites finishing(session.App().Link());
    const QList<RestoreResult> results = RestoreFromBackup(backup, bus, request);
    bool good = true;
    // Every result line is printed, even after one fails. The command is good only if all results
    // are good.
    for (const RestoreResult& r : results) {
        Console::Out(r.line);
        good = good && r.Good();
    }
    // An empty result list is reported as nothing to restore, with exit code kExitOk.
    if (results.isEmpty())
        Console::Out(QStringLiteral("Nothing to restore: every sensor holds the backup's "
                                    "settings"));
    return finishing.ExitCode(good ? kExitOk : kExitSensor);
}
