// Compare and restore against the simulated bus: a change made behind the tool's back is named
// and put back, a replaced unit is asked about, a failing bus gives honest per-sensor results,
// and a spoilt backup is refused whole.
#include "FleetFixture.h"

#include "fleet/BackupCompare.h"

#include <QFile>

namespace {
constexpr int kHysteresis = 90;
constexpr int kIdTag = 40;

int Count(const QList<RestoreResult>& results, RestoreResult::Outcome outcome) {
    int n = 0;
    for (const RestoreResult& r : results)
        n += r.outcome == outcome ? 1 : 0;
    return n;
}

QString Lines(const QList<RestoreResult>& results) {
    QStringList lines;
    for (const RestoreResult& r : results)
        lines << r.line;
    return lines.join('\n');
}

TEST_F(FleetFixture, AChangeBehindTheToolsBackIsNamedRestoredAndThenCompareIsClean) {
    const BackupFolder backup = LoadBackupFolder(Backup(dir.path()));
    ASSERT_TRUE(backup.Usable());
    const int was = sim->Eeprom(2)[kHysteresis];
    Control(QStringLiteral("poke 2 %1 %2").arg(kHysteresis).arg(was + 9));

    const ComparisonReport before = CompareSnapshots(SnapshotsOf(backup), ReadSnapshots(sensors));
    ASSERT_FALSE(before.AllEqual());
    ASSERT_EQ(before.sensors.size(), 3);
    EXPECT_EQ(before.sensors[0].kind, SensorComparison::Kind::Same);
    EXPECT_EQ(before.sensors[2].kind, SensorComparison::Kind::Same);
    const SensorComparison& two = before.sensors[1];
    EXPECT_EQ(two.kind, SensorComparison::Kind::Differs);
    EXPECT_TRUE(two.matchedBySerial);
    ASSERT_EQ(two.differences.size(), 1);
    EXPECT_EQ(two.differences[0].name, QStringLiteral("Hysteresis"));
    EXPECT_EQ(two.differences[0].inBackup, QString::number(was));
    EXPECT_EQ(two.differences[0].onSensor, QString::number(was + 9));

    sim->ResetCounters();
    const QList<RestoreResult> results = RestoreFromBackup(backup, Live(), {});
    ASSERT_EQ(results.size(), 1) << Lines(results).toStdString();
    EXPECT_EQ(results[0].outcome, RestoreResult::Outcome::Restored);
    EXPECT_TRUE(results[0].line.contains(QLatin1String("restored")))
        << results[0].line.toStdString();
    // One byte written, one restart: nothing else went to any sensor.
    EXPECT_EQ(sim->FramesReceived(103), 1);
    EXPECT_EQ(sim->FramesReceived(119), 1);
    EXPECT_EQ(sim->Eeprom(2)[kHysteresis], was);
    EXPECT_TRUE(CompareSnapshots(SnapshotsOf(backup), ReadSnapshots(sensors)).AllEqual());
}

TEST_F(FleetFixture, AReplacedUnitIsWrittenOnlyAfterAYesAndKeepsItsIdTagAndSerial) {
    const BackupFolder backup = LoadBackupFolder(Backup(dir.path()));
    // Unit 3 replaced: another serial number, its own settings, the same ID tag.
    Control(QStringLiteral("poke 3 1 99"));
    Control(QStringLiteral("poke 3 %1 33").arg(kHysteresis));
    const auto replaced = sim->Eeprom(3);

    int asked = 0;
    RestoreRequest no;
    no.confirmReplaced = [&asked](const SensorComparison& c) {
        ++asked;
        EXPECT_TRUE(c.serialDiffers);
        EXPECT_EQ(c.busIdTag, 3);
        return false;
    };
    const QList<RestoreResult> refused = RestoreFromBackup(backup, Live(), no);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(refused.size(), 1) << Lines(refused).toStdString();
    EXPECT_EQ(refused[0].outcome, RestoreResult::Outcome::NotConfirmed);
    EXPECT_EQ(sim->Eeprom(3), replaced);

    // Nobody to ask is a no.
    EXPECT_EQ(RestoreFromBackup(backup, Live(), {})[0].outcome,
              RestoreResult::Outcome::NotConfirmed);
    EXPECT_EQ(sim->Eeprom(3), replaced);

    RestoreRequest yes;
    yes.idTags = {3};
    yes.confirmReplaced = [](const SensorComparison&) { return true; };
    const QList<RestoreResult> done = RestoreFromBackup(backup, Live(), yes);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].outcome, RestoreResult::Outcome::Restored) << done[0].line.toStdString();
    EXPECT_EQ(sim->Eeprom(3)[kHysteresis], backup.ByIdTag(3)->snapshot.image[kHysteresis]);
    EXPECT_EQ(sim->Eeprom(3)[1], 99);     // the unit keeps its own serial number
    EXPECT_EQ(sim->Eeprom(3)[kIdTag], 3); // and its ID tag
}

TEST_F(FleetFixture, ASensorMovedToAnotherIdTagIsMatchedBySerialAndKeepsItsNewTag) {
    const BackupFolder backup = LoadBackupFolder(Backup(dir.path()));
    // A sensor given another ID tag since the backup is still paired by its serial number (two
    // snapshot lists, compared offline as two backups are).
    QList<SensorSnapshot> moved = SnapshotsOf(backup);
    moved[0].idTag = 7;
    moved[0].image[kIdTag] = 7;
    moved[0].image[kHysteresis] ^= 1;
    const ComparisonReport r = CompareSnapshots(SnapshotsOf(backup), moved);
    ASSERT_EQ(r.sensors.size(), 3);
    EXPECT_TRUE(r.sensors[0].matchedBySerial);
    EXPECT_EQ(r.sensors[0].busIdTag, 7);
    QStringList names;
    for (const ParameterDifference& d : r.sensors[0].differences)
        names << d.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Hysteresis"))) << names.join(',').toStdString();
}

TEST_F(FleetFixture, MissingAndNewSensorsAreListed) {
    QList<SensorSnapshot> backup = ReadSnapshots(sensors);
    QList<SensorSnapshot> bus = backup;
    bus.removeAt(0);
    SensorSnapshot stranger = backup[2];
    stranger.idTag = 9;
    stranger.image[1] = 77; // another serial number
    bus << stranger;
    const ComparisonReport r = CompareSnapshots(backup, bus);
    QList<SensorComparison::Kind> kinds;
    for (const SensorComparison& c : r.sensors)
        kinds << c.kind;
    EXPECT_EQ(kinds, (QList<SensorComparison::Kind>{
                         SensorComparison::Kind::MissingFromBus, SensorComparison::Kind::Same,
                         SensorComparison::Kind::Same, SensorComparison::Kind::NotInBackup}));
    EXPECT_FALSE(r.AllEqual());
    const QStringList csv = ComparisonCsv(r);
    EXPECT_EQ(csv.size(), 5);
    EXPECT_TRUE(csv[1].contains(QLatin1String("missing from the bus")));
}

TEST_F(FleetFixture, ABusFailingMidRestoreGivesEachSensorItsOwnHonestResult) {
    const BackupFolder backup = LoadBackupFolder(Backup(dir.path()));
    for (int id : {1, 2, 3})
        Control(QStringLiteral("poke %1 %2 %3").arg(id).arg(kHysteresis).arg(40 + id));
    RestoreRequest request;
    // Sensor 2 falls silent when its turn comes (its snapshot was taken before).
    request.progress = [this](int, int, int tag) {
        if (tag == 2)
            Control(QStringLiteral("fault 2 silent"));
        if (tag == 3)
            Control(QStringLiteral("fault 3 stuck"));
    };
    const QList<RestoreResult> results = RestoreFromBackup(backup, Live(), request);
    ASSERT_EQ(results.size(), 3) << Lines(results).toStdString();
    EXPECT_EQ(results[0].outcome, RestoreResult::Outcome::Restored);
    EXPECT_EQ(results[1].outcome, RestoreResult::Outcome::LinkFailed);
    // Its byte went out before the read-back found nobody there: said, not hidden.
    EXPECT_TRUE(results[1].line.contains(QLatin1String("1 of 1 bytes were written")))
        << results[1].line.toStdString();
    // Writes that do not stick are caught by the read-back, never called restored.
    EXPECT_EQ(results[2].outcome, RestoreResult::Outcome::Incomplete);
    EXPECT_TRUE(results[2].line.contains(QLatin1String("Hysteresis did not take")))
        << results[2].line.toStdString();
    EXPECT_EQ(Count(results, RestoreResult::Outcome::Restored), 1);
    EXPECT_EQ(sim->Eeprom(1)[kHysteresis], backup.ByIdTag(1)->snapshot.image[kHysteresis]);
}

TEST_F(FleetFixture, ATamperedBackupIsRefusedAndNothingIsWritten) {
    const QString folder = Backup(dir.path());
    BackupFolder backup = LoadBackupFolder(folder);
    Control(QStringLiteral("poke 1 %1 44").arg(kHysteresis));
    // Someone "fixes" the raw EEPROM of sensor 1 by hand.
    QFile raw(folder + '/' + backup.sensors[0].eepromFile);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    raw.seek(kHysteresis);
    raw.write("\x02", 1);
    raw.close();
    backup = LoadBackupFolder(folder);
    ASSERT_FALSE(backup.Usable());
    EXPECT_TRUE(backup.problems.join('\n').contains(QLatin1String("id01-sn24001-eeprom.bin")))
        << backup.problems.join('\n').toStdString();
    sim->ResetCounters();
    RestoreRequest all;
    all.idTags = {1, 2, 3};
    EXPECT_TRUE(RestoreFromBackup(backup, Live(), all).isEmpty());
    EXPECT_EQ(sim->FramesReceived(103), 0);
    EXPECT_EQ(sim->Eeprom(1)[kHysteresis], 44);
}

TEST_F(FleetFixture, ABackupOfAnotherModelIsNotWritten) {
    const BackupFolder backup = LoadBackupFolder(Backup(dir.path()));
    // Restore sensor 1's backup onto the bus where ID 1 is now another model: compare the
    // model names and write nothing.
    QList<LiveSensor> bus = Live();
    QList<LiveSensor> swapped{LiveSensor{bus[0].sensor, bus[2].snapshot}};
    swapped[0].snapshot.idTag = 1;
    swapped[0].snapshot.image[1] = backup.sensors[0].snapshot.image[1]; // same serial
    swapped[0].snapshot.image[2] = backup.sensors[0].snapshot.image[2];
    sim->ResetCounters();
    RestoreRequest one;
    one.idTags = {1};
    const QList<RestoreResult> r = RestoreFromBackup(backup, swapped, one);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].outcome, RestoreResult::Outcome::WrongModel) << r[0].line.toStdString();
    EXPECT_EQ(sim->FramesReceived(103), 0);
}
} // namespace
