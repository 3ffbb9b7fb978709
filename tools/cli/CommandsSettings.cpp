// settings save / program, and change-id.
#include "CliCommands.h"
#include "CliProgramming.h"
#include "CliSession.h"

#include "core/DisplayTables.h"
#include "core/IDTagChange.h"
#include "core/ModelControls.h"
#include "core/RecalledParameters.h"
#include "core/SensorProgrammer.h"
#include "core/SensorSettingsFile.h"
#include "core/UserSelections.h"
#include "params/SettingsFileReader.h"

#include "base/KestaError.h"
#include "link/BusProtocol.h"
#include "link/LinkErrors.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {
// Reads the sensor's record first, because the parameter read below needs
// `ModelControlsFor(record)` to know which controls this model has. It then collects the unedited
// values into file data and writes them. It returns `kExitOk`, or throws `CliFailure` with
// `kExitUsage` when the file cannot be written.
int SaveSettings(CliSession& session, Sensor& s, const QString& path) {
    const SensorDependentValues record = session.Guard([&s] { return CliSession::RecordOf(s); });
    // Both sensor reads run inside `session.Guard`, as the record read above does, so a link
    // failure surfaces through the session rather than as a bare exception.
    const SettingsFileData data = session.Guard([&] {
        const EditedParameters held = ReadSensorParameters(s, ModelControlsFor(record));
        return CollectSettingsFileData(s, UneditedSettingsView(held, record));
    });
    // Written whole or not at all: a failure half-way leaves the previous file as it was.
    QString error;
    // The file is stamped with the family label and the version text. `WriteSettingsFile` fills
    // `error`, and that text ends the failure message.
    if (!WriteSettingsFile(path,
                           SettingsFileLines(data, path, DisplayTables::kFamilyLabel,
                                             DisplayTables::VersionText()),
                           &error))
        throw CliFailure{kExitUsage,
                         QStringLiteral("The settings file could not be written: ") + error};
    Console::Err(QStringLiteral("Settings saved to ") + QDir::toNativeSeparators(path));
    return kExitOk;
}

// Recalls the file and refuses it for a read error, an out-of-range value or an empty settings
// list. Every refusal comes before anything is read from or written to the sensor. It then applies
// the recalled values onto the sensor's current values and hands both sets to `ProgramAndReport`.
int ProgramSettings(CliSession& session, Sensor& s, const QString& path) {
    const SensorDependentValues record = session.Guard([&s] { return CliSession::RecordOf(s); });
    // Files of the current layout name the model by its reseller name; the older positional
    // ones by the maker's.
    SettingsRecall recall = RecallSettingsFile(path, record.UserModelName);
    // Only a Legacy file that failed under the reseller name is tried again, under `record.Model`.
    // A current-layout failure is reported as it is. If the retry also fails, its error is the one
    // reported.
    if (recall.format == SettingsFileFormat::Legacy && recall.error)
        recall = RecallSettingsFile(path, record.Model);
    if (recall.error)
        throw CliFailure{
            kExitUsage,
            recall.error->title + QStringLiteral(": ") +
                QString(recall.error->text).replace(QLatin1Char('\n'), QLatin1Char(' '))};
    const QString native = QDir::toNativeSeparators(path);
    // The range check runs before the empty check. A file whose every value is out of range is
    // therefore reported as refused, with each offending value on its own line, not as empty.
    const QStringList refused = RecalledParameters::OutOfRange(recall.settings);
    if (!refused.isEmpty())
        throw CliFailure{kExitUsage, refused.join(QLatin1Char('\n')) +
                                         QStringLiteral("\nNothing was written to the sensor: ") +
                                         native + QStringLiteral(" was refused")};
    if (recall.settings.isEmpty())
        throw CliFailure{kExitUsage, QStringLiteral("No settings were found in ") + native};
    // `context` carries the Fahrenheit choice that `Apply` uses to read the file's temperatures.
    const EntryContext context = session.Context(record);
    const HeldParameters held = ReadHeldParameters(session, s, record);
    // `values` is a copy that the recall edits. `held.values` stays as read, so `ProgramAndReport`
    // gets both the old and the new values next to the snapshot.
    EditedParameters values = held.values;
    for (const QString& note :
         RecalledParameters::Apply(values, recall.settings, record, context.fahrenheit))
        Console::Err(note);
    Console::ProgressLine(QStringLiteral("Settings recalled from ") + native);
    // A recalled file is programmed whole, as the window's Program Settings does.
    return ProgramAndReport(session, s, held.snapshot, values, held.values, context, {}, true);
}
// One file into several sensors, one after the other, each with its own model check, values
// check and read-back; a sensor that fails does not stop the others.
int ProgramIntoSeveral(const Arguments& args, const QString& path) {
    // `wanted` stays empty under `--all` and is filled from the `--id` list otherwise.
    QList<int> wanted;
    if (!args.Flag(QStringLiteral("all"))) {
        // Without `--all`, `Settings` sends a command here only when `--id` holds a comma, so the
        // value is present.
        for (const QString& part : args.Value(QStringLiteral("id"))->split(QLatin1Char(','))) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            // Each part is trimmed and must be a whole number from 1 to `kMaxIDTag`. For example,
            // "3, 7,3" gives 3 and 7, the repeat being dropped. "0" or "x" ends the whole command
            // before any port is opened.
            if (!ok || id < 1 || id > AppState::kMaxIDTag)
                throw CliFailure{kExitUsage,
                                 QStringLiteral("--id takes ID tags from 1 to %1 separated by "
                                                "commas")
                                     .arg(AppState::kMaxIDTag)};
            if (!wanted.contains(id))
                wanted << id;
        }
        // Sorting lets the first and last tags bound one search. For "7,3" the search covers 3 to
        // 7; sensors found at 4 to 6 are searched but not programmed.
        std::sort(wanted.begin(), wanted.end());
    } else if (args.Value(QStringLiteral("id"))) {
        throw CliFailure{kExitUsage, QStringLiteral("Name sensors by --id or --all, not both")};
    }
    CliSession session(args);
    session.Open();
    // Under `--all`, the search covers the range saved in the selections.
    const QList<int> found =
        wanted.isEmpty()
            ? session.Search(Selections().StartSearchID, Selections().StopSearchID, false, true)
            : session.Search(wanted.first(), wanted.last(), false, true);
    // Under `--all`, every sensor the search found becomes a target.
    if (wanted.isEmpty())
        wanted = found;
    // Only the `--all` case can reach here empty, since a parsed `--id` list has at least one tag.
    if (wanted.isEmpty())
        throw CliFailure{kExitSensor,
                         QStringLiteral("No sensor answers on port %1").arg(session.PortNumber())};
    int worst = kExitOk;
    for (int id : wanted) {
        std::shared_ptr<Sensor> sensor = session.App().SensorRef(id);
        int code = kExitOk;
        QString line = QStringLiteral("ID %1: programmed and read back as written").arg(id);
        // A wanted tag that the search missed, or that has no `Sensor` object, is reported and
        // skipped, and the loop goes on.
        if (!found.contains(id) || !sensor) {
            code = kExitSensor;
            line = QStringLiteral("ID %1: no sensor answers; nothing written").arg(id);
        } else if (sensor->BootloaderOnly()) {
            code = kExitSensor;
            line = QStringLiteral("ID %1: needs to be programmed with firmware; nothing written")
                       .arg(id);
        } else {
            // A `CliFailure` from one sensor is caught here, so the next sensor is still tried.
            // The message's newlines become "; " so it fits on the tag's line.
            try {
                // The code `ProgramSettings` returns is kept for the ranking below.
                code = ProgramSettings(session, *sensor, path);
            } catch (const CliFailure& f) {
                code = f.code;
                line =
                    QStringLiteral("ID %1: not programmed: %2")
                        .arg(id)
                        .arg(QString(f.message).replace(QLatin1Char('\n'), QStringLiteral("; ")));
            }
        }
        Console::Out(line);
        // The gravest outcome decides: a port error over a sensor failure over a refusal.
        const auto rank = [](int c) { return c == kExitPort ? 3 : c == kExitSensor ? 2 : c; };
        if (rank(code) > rank(worst))
            worst = code;
    }
    return worst;
}
} // namespace

// Checks the words first, then sends `program` with `--all` or a comma-listed `--id` to
// `ProgramIntoSeveral`. Every other case opens a session on a single target sensor.
int CliCommands::Settings(const Arguments& args) {
    const QString action = args.words.value(0);
    if (args.words.size() != 2 ||
        (action != QLatin1String("save") && action != QLatin1String("program")))
        throw CliFailure{kExitUsage, QStringLiteral("Usage: kesta-cli settings save FILE | "
                                                    "settings program FILE")};
    const QString path = args.words.at(1);
    // Only `program` needs an existing file; `save` may create one. The check runs before any port
    // is opened.
    if (action == QLatin1String("program") && !QFileInfo::exists(path))
        throw CliFailure{kExitUsage, QStringLiteral("No such file: ") + path};
    const bool several = args.Flag(QStringLiteral("all")) ||
                         args.Value(QStringLiteral("id")).value_or(QString()).contains(',');
    if (several && action == QLatin1String("program"))
        return ProgramIntoSeveral(args, path);
    // `--all` is refused for `save` only, since `program` with `--all` has already returned above.
    if (args.Flag(QStringLiteral("all")))
        throw CliFailure{kExitUsage, QStringLiteral("settings save takes one sensor (--id N)")};
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    return action == QLatin1String("save") ? SaveSettings(session, *sensor, path)
                                           : ProgramSettings(session, *sensor, path);
}

// Checks the new tag and makes sure it differs from the current one. It then probes the new tag on
// the bus, changes the tag and confirms the change with a search before remembering it.
int CliCommands::ChangeId(const Arguments& args) {
    bool numeric = false;
    // With no words, `value(0)` yields an empty string, which fails `toInt`, so `numeric` stays
    // false.
    const int newTag = args.words.value(0).toInt(&numeric);
    if (args.words.size() != 1 || !numeric || newTag < IDTagChange::kLowestIDTag ||
        newTag > IDTagChange::kHighestIDTag)
        throw CliFailure{kExitUsage, QStringLiteral("change-id takes one new ID tag from %1 to %2")
                                         .arg(IDTagChange::kLowestIDTag)
                                         .arg(IDTagChange::kHighestIDTag)};
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    const int oldTag = sensor->IDTag();
    // Asking for the tag the sensor already has is a usage error, not a no-op.
    if (newTag == oldTag)
        throw CliFailure{kExitUsage,
                         QStringLiteral("The sensor already has ID tag %1").arg(newTag)};
    // Two devices on one tag would garble each other's answers: the new tag must be silent.
    bool taken = true;
    // Any answer to the status command at the new tag means a device holds it. A `KestaError`
    // other than a port that cannot open counts as silence. The port failure is rethrown through
    // `session.Failure`.
    try {
        session.App().Link().SendCommandAndGetResponse(static_cast<uint8_t>(newTag),
                                                       BusProtocol::kStatus, 0, 0);
    } catch (const KestaError& e) {
        if (e.Number() == LinkErrors::errCannotOpenCommPort)
            throw session.Failure(e);
        taken = false;
    }
    if (taken)
        throw CliFailure{
            kExitUsage,
            QStringLiteral("ID tag %1 is in use on the bus: choose a free one").arg(newTag)};
    // The tag change runs inside `session.Guard`, as the other sensor calls here do.
    session.Guard([&] { sensor->ChangeIDTag(static_cast<uint8_t>(newTag)); });
    // Only a sensor that answers at its new tag has changed.
    if (!session.Search(newTag, newTag, true, true).contains(newTag))
        throw CliFailure{
            kExitSensor,
            QStringLiteral("The sensor did not answer at its new ID tag %1").arg(newTag)};
    // `Remember` stores the new tag in the selections. Its returned text is printed after the
    // change message, and only when it is not empty.
    const QString widened = IDTagChange::Remember(Selections(), newTag);
    Console::Err(QStringLiteral("ID Tag changed from %1 to %2").arg(oldTag).arg(newTag));
    if (!widened.isEmpty())
        Console::Err(widened);
    return kExitOk;
}
