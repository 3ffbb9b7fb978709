/*
 * Restores sensors on the bus from a loaded backup folder. RestoreFromBackup compares the backup
 * with live snapshots, chooses the rows to restore and passes each paired sensor to RestoreOne.
 * RestoreOne checks model and replacement, programs only the changed bytes and reports the outcome
 * as one RestoreResult with a readable message.
 */
#include "fleet/BusRestore.h"

#include "base/KestaError.h"
#include "core/ModelControls.h"
#include "fleet/ChangedBytesProgrammer.h"
#include "link/LinkErrors.h"
#include "params/ModelCompatibility.h"
#include "sensor/Sensor.h"

namespace {
using Outcome = RestoreResult::Outcome;

QString Who(const SensorComparison& c) {
    // Prefers the bus tag and falls back to the backup's for a sensor missing from the bus, e.g.
    // ID 7 (serial 123456).
    const int tag = c.busIdTag ? c.busIdTag : c.backupIdTag;
    return QStringLiteral("ID %1 (serial %2)").arg(tag).arg(c.serialNumber);
}

RestoreResult Result(const SensorComparison& c, Outcome outcome, const QString& text) {
    return RestoreResult{outcome, c.backupIdTag, c.busIdTag, Who(c) + QStringLiteral(": ") + text};
}

RestoreResult RestoreOne(const BackedUpSensor& saved, const SensorComparison& c,
                         const LiveSensor& live, const RestoreRequest& request) {
    const SensorDependentValues liveRecord = live.snapshot.Record();
    // These checks run before anything is sent: a model mismatch, then a replaced unit without a
    // yes, each stop with nothing written. A missing confirmReplaced callback counts as no.
    if (!IsModelCompatible(saved.model, liveRecord.UserModelName))
        return Result(c, Outcome::WrongModel,
                      QStringLiteral("not restored: the backup is of a %1, the sensor is a %2")
                          .arg(saved.model, liveRecord.UserModelName));
    if (c.serialDiffers && !(request.confirmReplaced && request.confirmReplaced(c)))
        return Result(c, Outcome::NotConfirmed,
                      QStringLiteral("not restored: its serial number is %1, the backup's %2 "
                                     "(a replaced unit is restored only after a yes)")
                          .arg(live.snapshot.SerialNumber())
                          .arg(saved.serialNumber));
    // Controls follow the live sensor's model, while the values come from the backed-up image.
    const ModelControls controls = ModelControlsFor(liveRecord);
    const EditedParameters values = SnapshotParameters(saved.snapshot, controls);
    ChangedBytesResult result;
    try {
        ProgramChangedBytes(*live.sensor, live.snapshot, values, controls, request.step, &result);
    } catch (const KestaError& e) {
        // A link error reports how many bytes went out: with 3 of 8 sent, the sensor is partly
        // restored and must be restored again. A non-link error is reported as nothing written.
        if (!LinkErrors::IsLinkError(e.Number()))
            return Result(
                c, Outcome::Refused,
                QStringLiteral("not restored: %1; nothing was written").arg(e.Description()));
        const QString written =
            result.sent == 0 ? QStringLiteral("nothing was written")
                             : QStringLiteral("%1 of %2 bytes were written: restore it again")
                                   .arg(result.sent)
                                   .arg(result.addresses.size());
        return Result(c, Outcome::LinkFailed,
                      QStringLiteral("not restored: %1; %2").arg(e.Description(), written));
    }
    // Refusals are reported ahead of read-back mismatches, and an empty address list means no byte
    // differed.
    if (!result.programming.refused.isEmpty())
        return Result(c, Outcome::Refused,
                      QStringLiteral("not restored: %1; nothing was written")
                          .arg(result.programming.refused.join(QStringLiteral("; "))));
    if (!result.programming.mismatches.isEmpty()) {
        QStringList what;
        for (const ParameterMismatch& m : result.programming.mismatches)
            what << m.Message();
        return Result(c, Outcome::Incomplete,
                      QStringLiteral("not restored: %1").arg(what.join(QStringLiteral("; "))));
    }
    if (result.addresses.isEmpty())
        return Result(c, Outcome::AlreadySame,
                      QStringLiteral("already holds the backup's settings; nothing written"));
    return Result(
        c, Outcome::Restored,
        QStringLiteral("restored, %1 byte(s) written and read back").arg(result.addresses.size()));
}
} // namespace

QList<RestoreResult> RestoreFromBackup(const BackupFolder& backup, const QList<LiveSensor>& bus,
                                       const RestoreRequest& request) {
    // An unusable backup restores nothing and reports nothing.
    if (!backup.Usable())
        return {};
    QList<SensorSnapshot> current;
    for (const LiveSensor& l : bus)
        current << l.snapshot;
    const ComparisonReport report = CompareSnapshots(SnapshotsOf(backup), current);
    QList<const SensorComparison*> chosen;
    for (const SensorComparison& c : report.sensors) {
        // Rows without a backup ID tag are sensors found only on the bus and are never restored.
        if (c.backupIdTag == 0)
            continue;
        // With no IDs requested, every backed-up sensor that is not the same is chosen, including
        // missing ones; with IDs, exactly those backup rows are chosen, even ones already the
        // same.
        if (request.idTags.isEmpty() ? c.kind != SensorComparison::Kind::Same
                                     : request.idTags.contains(c.backupIdTag))
            chosen << &c;
    }
    QList<RestoreResult> results;
    // Requested IDs absent from the backup are reported first, as NotOnBus with bus tag 0, before
    // any sensor is touched.
    for (int id : request.idTags)
        if (!backup.ByIdTag(id))
            results << RestoreResult{Outcome::NotOnBus, id, 0,
                                     QStringLiteral("ID %1: not in the backup").arg(id)};
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const SensorComparison& c = *chosen[i];
        // Cancellation is checked between sensors. Sensors not reached get no result, but the
        // closing progress call still runs.
        if (request.cancelled && request.cancelled())
            break;
        // A sensor missing from the bus gets its result without a progress call.
        if (c.kind == SensorComparison::Kind::MissingFromBus) {
            results << Result(c, Outcome::NotOnBus, QStringLiteral("not on the bus"));
            continue;
        }
        if (request.progress)
            request.progress(static_cast<int>(i), static_cast<int>(chosen.size()), c.busIdTag);
        const LiveSensor* live = nullptr;
        // The live sensor is found by its bus tag; when several match, the last one wins.
        for (const LiveSensor& l : bus)
            if (l.snapshot.idTag == c.busIdTag)
                live = &l;
        results << RestoreOne(*backup.ByIdTag(c.backupIdTag), c, *live, request);
    }
    if (request.progress)
        request.progress(static_cast<int>(chosen.size()), static_cast<int>(chosen.size()), 0);
    return results;
}
