// A backup of the whole bus: what the folder holds, that it is made from one read per sensor, and
// that a failure leaves no folder.
#include "FleetFixture.h"

#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "core/SensorProgrammer.h"
#include "core/SensorSettingsFile.h"
#include "fleet/BackupFolder.h"
#include "link/LinkErrors.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(FleetFixture, BackupKeepsEachSensorsFilesAndAManifestThatChecksThem) {
    sim->ResetCounters();
    const QString folder = Backup(dir.path());
    // One identity answer and one pass over the EEPROM (128 word reads) per sensor, no more.
    EXPECT_EQ(sim->FramesReceived(104), 3 * 128 + 1); // + the Plus marker of the firmware-72 unit
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("/plant-\\d{8}-\\d{6}$")).match(folder).hasMatch())
        << folder.toStdString();
    // Only the finished folder is there: no temporary one beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(folder).fileName()});

    const BackupFolder b = LoadBackupFolder(folder);
    ASSERT_TRUE(b.Usable()) << b.problems.join('\n').toStdString();
    ASSERT_EQ(b.sensors.size(), 3);
    const QJsonObject manifest =
        QJsonDocument::fromJson(Bytes(folder + QStringLiteral("/manifest.json"))).object();
    EXPECT_EQ(manifest.value("programVersion").toString(), DisplayTables::VersionText());
    EXPECT_EQ(manifest.value("port").toString(), QStringLiteral("52"));
    EXPECT_FALSE(manifest.value("time").toString().isEmpty());
    for (const BackedUpSensor& s : b.sensors) {
        const int id = s.snapshot.idTag;
        EXPECT_EQ(s.snapshot.image, sim->Eeprom(id)) << id;
        EXPECT_EQ(Bytes(folder + '/' + s.eepromFile).size(), 256);
        EXPECT_EQ(s.serialNumber, 24000 + id);
        EXPECT_FALSE(s.model.isEmpty());
        // The settings file made from the stored image is the file the program saves when it
        // reads every value from the sensor itself (the header names where the file lives).
        Sensor& live = *sensors[id - 1];
        const SensorDependentValues record = OndoModule::SetSensorDependentValues(
            live.SensorCode(), live.FWVersion(), live.PlusEnabled() ? 1 : 0);
        const SettingsFileData data = CollectSettingsFileData(
            live,
            UneditedSettingsView(ReadSensorParameters(live, ModelControlsFor(record)), record));
        const QString path = QDir(folder).filePath(s.settingsFile);
        const QStringList expected = SettingsFileLines(data, path, DisplayTables::kFamilyLabel,
                                                       DisplayTables::VersionText());
        EXPECT_EQ(Bytes(path), expected.join(QStringLiteral("\r\n")).toUtf8() + "\r\n") << id;
        EXPECT_TRUE(Bytes(folder + '/' + s.dumpFile).contains("SerNum"));
    }
}

TEST_F(FleetFixture, ALinkErrorHalfWayThroughTheReadLeavesNoFolder) {
    Control(QStringLiteral("fault 2 silent"));
    try {
        const QList<SensorSnapshot> snaps = ReadSnapshots(sensors);
        FAIL() << "a silent sensor was read";
    } catch (const KestaError& e) {
        EXPECT_TRUE(LinkErrors::IsLinkError(e.Number()));
    }
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

TEST_F(FleetFixture, ACancelledReadStopsBetweenSensors) {
    int asked = 0;
    bool cancelled = false;
    const QList<SensorSnapshot> snaps = ReadSnapshots(
        sensors, {}, [&asked] { return ++asked > 1; }, &cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(snaps.size(), 1);
}

TEST_F(FleetFixture, AFolderThatCannotBeWrittenLeavesNothingBehind) {
    const QList<SensorSnapshot> snaps = ReadSnapshots(sensors);
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const BackupWritten w =
        WriteBusBackup(snaps, blocker.fileName(), QStringLiteral("plant"), QStringLiteral("52"));
    EXPECT_TRUE(w.folder.isEmpty());
    EXPECT_FALSE(w.error.isEmpty());
    // A name that would leave the parent folder is refused.
    const BackupWritten bad =
        WriteBusBackup(snaps, dir.path(), QStringLiteral("../up"), QStringLiteral("52"));
    EXPECT_TRUE(bad.folder.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("file")});
}

// A backup is outside input once it is on disk: every way it can be spoilt is named.
TEST_F(FleetFixture, ASpoiltBackupIsNamedFileByFile) {
    struct Case {
        const char* what;
        std::function<void(const QString& folder, const BackupFolder& b)> spoil;
        const char* named;
    };
    const QList<Case> cases = {
        {"a changed settings file",
         [](const QString& f, const BackupFolder& b) {
             QFile file(f + '/' + b.sensors[1].settingsFile);
             file.open(QIODevice::Append);
             file.write("Hysteresis [90] = 40\r\n");
         },
         "id02-sn24002-settings.txt: SHA-256 does not match"},
        {"a removed raw EEPROM",
         [](const QString& f, const BackupFolder& b) {
             QFile::remove(f + '/' + b.sensors[0].eepromFile);
         },
         "id01-sn24001-eeprom.bin: missing"},
        {"a manifest naming a file outside the folder",
         [](const QString& f, const BackupFolder&) {
             QFile file(f + QStringLiteral("/manifest.json"));
             file.open(QIODevice::ReadOnly);
             QByteArray text = file.readAll();
             file.close();
             text.replace("id03-sn24003-dump.txt", "../../etc/passwd");
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write(text);
         },
         "outside the folder"},
        {"no manifest",
         [](const QString& f, const BackupFolder&) {
             QFile::remove(f + QStringLiteral("/manifest.json"));
         },
         "no manifest.json"},
    };
    for (const Case& c : cases) {
        QTemporaryDir parent;
        const QString folder = Backup(parent.path());
        c.spoil(folder, LoadBackupFolder(folder));
        const BackupFolder b = LoadBackupFolder(folder);
        EXPECT_FALSE(b.Usable()) << c.what;
        EXPECT_TRUE(b.problems.join('\n').contains(QLatin1String(c.named)))
            << c.what << ": " << b.problems.join('\n').toStdString();
    }
}
} // namespace
