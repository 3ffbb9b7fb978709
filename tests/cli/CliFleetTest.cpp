// kesta-cli backup, compare and restore, and one settings file into several sensors, as a
// process against the simulated demo bus.
#include "CliFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {
// The demo bus with the window's search range cut to the tags in use, so that each command's
// search does not wait out 29 silent tags.
class CliFleet : public CliFixture {
public:
    // This hides the fixture's StartBus and calls it first: the base saves its own selections, and
    // saving again afterwards keeps port 1 while narrowing the search range to IDs 1 to 5.
    void StartBus() {
        CliFixture::StartBus();
        UserSelections s;
        s.CommPort = 1;
        s.StartSearchID = 1;
        s.StopSearchID = 5;
        SaveUserSelections(s);
    }
};
// EEPROM address of the byte that compare reports as Hysteresis, and that the tests poke to make a
// sensor differ from its backup.
constexpr int kHysteresis = 90;

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST_F(CliFleet, BackupCompareRestoreAndCompareAgain) {
    StartBus();
    QTemporaryDir dir;
    const Result backup = Run({"backup", dir.path(), "--name", "plant"});
    ASSERT_EQ(backup.code, 0) << Show(backup);
    // The tool prints the path of the folder it created on stdout; trimming drops the line end.
    const QString folder = backup.out.trimmed();
    EXPECT_TRUE(QFile::exists(folder + "/manifest.json")) << Show(backup);
    EXPECT_EQ(Entries(folder).size(), 10); // three files per sensor and the manifest

    const Result same = Run({"compare", folder});
    EXPECT_EQ(same.code, 0) << Show(same);

    // The byte is raised by 4 on sensor 2 only. Compare must then exit 1 and name both values, and
    // restore must bring the old value back.
    const int was = sim->Eeprom(2)[kHysteresis];
    ASSERT_EQ(sim->Control(QStringLiteral("poke 2 %1 %2").arg(kHysteresis).arg(was + 4)), "ok");
    const Result differs = Run({"compare", folder});
    EXPECT_EQ(differs.code, 1) << Show(differs);
    EXPECT_TRUE(differs.out.contains(
        QStringLiteral("Hysteresis: backup %1 %, sensor %2 %").arg(was).arg(was + 4)))
        << Show(differs);
    const Result json = Run({"compare", folder, "--json"});
    EXPECT_EQ(json.code, 1);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // The default of true makes a missing "equal" key fail the check, not pass it.
    EXPECT_FALSE(o.value("equal").toBool(true)) << Show(json);
    // The second entry in "sensors" is the one for ID 2, the sensor that was changed.
    EXPECT_EQ(o.value("sensors").toArray().at(1).toObject().value("status").toString(), "differs");

    // Counters are reset so that only the restore's frames are counted: exactly one frame of kind
    // 103, though the backup holds three sensors.
    sim->ResetCounters();
    const Result restore = Run({"restore", folder});
    EXPECT_EQ(restore.code, 0) << Show(restore);
    EXPECT_TRUE(restore.out.contains("ID 2 (serial 24002): restored")) << Show(restore);
    EXPECT_EQ(sim->FramesReceived(103), 1);
    EXPECT_EQ(sim->Eeprom(2)[kHysteresis], was);
    EXPECT_EQ(Run({"compare", folder}).code, 0);

    // Two backups compare without a bus.
    sim->Control(QStringLiteral("poke 3 %1 41").arg(kHysteresis));
    const Result second = Run({"backup", dir.path(), "--name", "later"});
    ASSERT_EQ(second.code, 0) << Show(second);
    // The bus is dropped, so this compare can only work from the two backup folders.
    sim.reset();
    const Result offline = Run({"compare", folder, "--against", second.out.trimmed()});
    EXPECT_EQ(offline.code, 1) << Show(offline);
    EXPECT_TRUE(offline.out.contains("Hysteresis")) << Show(offline);
}

TEST_F(CliFleet, AReplacedUnitNeedsYesAndATamperedFileIsNamedAndRefused) {
    StartBus();
    QTemporaryDir dir;
    const QString folder = Run({"backup", dir.path()}).out.trimmed();
    ASSERT_FALSE(folder.isEmpty());
    sim->Control("poke 1 1 7"); // another serial number at ID 1
    sim->Control(QStringLiteral("poke 1 %1 44").arg(kHysteresis));
    // A changed serial at ID 1 makes restore refuse without --yes, exit 1 and leave the poked byte
    // at 44.
    const Result asks = Run({"restore", folder, "--id", "1"});
    EXPECT_EQ(asks.code, 1) << Show(asks);
    EXPECT_TRUE(asks.err.contains("--yes")) << Show(asks);
    EXPECT_EQ(sim->Eeprom(1)[kHysteresis], 44);
    const Result yes = Run({"restore", folder, "--id", "1", "--yes"});
    EXPECT_EQ(yes.code, 0) << Show(yes);
    EXPECT_NE(sim->Eeprom(1)[kHysteresis], 44);
    // Even with --yes, the changed serial byte stays 7: restore brings back the hysteresis but not
    // byte 1.
    EXPECT_EQ(sim->Eeprom(1)[1], 7);

    QFile settings(folder + "/id02-sn24002-settings.txt");
    ASSERT_TRUE(settings.open(QIODevice::Append));
    // Appending a line changes the file's bytes, so its SHA-256 no longer matches the manifest.
    settings.write("Hysteresis [90] = 40\r\n");
    settings.close();
    sim->ResetCounters();
    // Both commands must exit 2 and name the file. Restore sends no frame of kind 103, not even to
    // IDs 1 and 3 whose files are intact.
    for (const QStringList& args : {QStringList{"compare", folder},
                                    QStringList{"restore", folder, "--id", "1,2,3", "--yes"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2) << Show(r);
        EXPECT_TRUE(r.err.contains("id02-sn24002-settings.txt: SHA-256 does not match")) << Show(r);
    }
    EXPECT_EQ(sim->FramesReceived(103), 0);
}

TEST_F(CliFleet, ALinkErrorInTheMiddleOfABackupLeavesNoFolder) {
    StartBus();
    QTemporaryDir dir;
    QProcess p;
    // Started without waiting, so that the fault can be set while the backup is still running.
    p.start(Program(), {"backup", dir.path()});
    // Once the first sensor's EEPROM is being read, the last one stops answering.
    QElapsedTimer t;
    t.start();
    // The loop polls every millisecond until 64 frames of kind 104 have been counted, or 30 s have
    // passed.
    while (sim->FramesReceived(104) < 64 && t.elapsed() < 30000)
        QThread::msleep(1);
    ASSERT_EQ(sim->Control("fault 3 silent"), "ok");
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    // Empty stdout means no folder path was printed, and the empty directory means no partial
    // folder was left behind.
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(Entries(dir.path()).isEmpty()) << Entries(dir.path()).join(',').toStdString();
}

TEST_F(CliFleet, OneSettingsFileGoesIntoEachLikeSensorAndNoOtherModel) {
    StartBus();
    QTemporaryDir dir;
    const QString file = dir.filePath("one.txt");
    ASSERT_EQ(Run({"settings", "save", "--id", "1", file}).code, 0);
    // Two more sensors of sensor 1's model, and the demo's other two of other models.
    sim->Control("add 4 102 72");
    sim->Control("add 5 102 72");
    // A full copy of sensor 2's EEPROM, to check later that not one byte of the other model was
    // written.
    const auto other = sim->Eeprom(2);
    const int keep1 = sim->Eeprom(1)[kHysteresis];
    const Result r = Run({"settings", "program", file, "--id", "2,4,5"});
    // Exit 2 because ID 2 is refused, although IDs 4 and 5 are programmed and take sensor 1's
    // hysteresis.
    EXPECT_EQ(r.code, 2) << Show(r);
    EXPECT_TRUE(r.out.contains("ID 2: not programmed")) << Show(r);
    EXPECT_TRUE(r.out.contains("ID 4: programmed and read back as written")) << Show(r);
    EXPECT_TRUE(r.out.contains("ID 5: programmed and read back as written")) << Show(r);
    EXPECT_EQ(sim->Eeprom(2), other);
    EXPECT_EQ(sim->Eeprom(4)[kHysteresis], keep1);
    EXPECT_EQ(sim->Eeprom(5)[kHysteresis], keep1);
}
} // namespace
