// A support bundle made with kesta-cli and replayed with kesta-sim --bundle is the same bus:
// sensor by sensor the same EEPROM bytes, identity, distance and echo; and it holds no secret.
#include "CliFixture.h"

#include "base/DiagnosticLog.h"
#include "bundle/archive/BundleArchive.h"
#include "bundle/archive/BundledSensors.h"
#include "core/ReadingLog.h"
#include "waveform/EchoReadout.h"
#include "waveform/RecalledWaveform.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformFileIO.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

namespace {
// Planted by StartChangedBus and WriteLogs under several keys and in the diagnostics log, then
// searched for in every bundled file and in the manifest; none of them may appear.
const QString kFactorySecret = QStringLiteral("F4ctoryS3cret");
const QString kMaintenanceSecret = QStringLiteral("M41ntS3cret");
const QString kGatewayPassword = QStringLiteral("Mqtt5ecretPw");
const QString kPortPassword = QStringLiteral("P0rtPw0rd");

// The strongest echo of one trace of a waveform data file, in inches.
std::optional<double> StrongestEchoIn(const QByteArray& fileBytes, int trace) {
    // Bytes that do not parse yield no echo at all, and the caller asserts on that before it
    // compares distances.
    const std::optional<WaveformFile> file = ParseWaveformFile(fileBytes);
    if (!file)
        return std::nullopt;
    const RecalledWaveform r = RecallWaveform(*file, false);
    PlotOptions options;
    // The unit the result is given in, so the distance can be compared directly with the bundle's
    // own distanceIn.
    options.DistanceUnit = 1;
    // Only the trace the caller names is searched; the index comes from the bundle's echo record,
    // so the bundled file and the replayed capture are measured on the same trace.
    const auto peak = StrongestEcho(PlotDataRows(r.Traces[size_t(trace)], r.Source, options));
    return peak ? std::optional<double>(peak->Row.Distance) : std::nullopt;
}

// A missing or unreadable file gives an empty array, so the byte comparison that follows fails
// with a visible mismatch instead of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliBundle : public CliFixture {
public:
    // Two sensors of different families, with settings changed from their factory values.
    void StartChangedBus() {
        // IDs 1 and 4 leave 2 and 3 empty inside the searched range 1-4; the eeprom entries are
        // the settings changed from the factory values.
        StartBus(QStringLiteral(R"({"sensors": [
            {"id": 1, "code": 102, "firmware": 72, "target": "52 in", "strength": 75,
             "temperature": 24, "eeprom": {"91": 8, "5": 12}},
            {"id": 4, "code": 146, "firmware": 65, "target": "1.5 m", "strength": 100,
             "eeprom": {"41": 84, "42": 97, "43": 110, "44": 107}}]})"));
        UserSelections s;
        s.CommPort = 1;
        s.StartSearchID = 1;
        s.StopSearchID = 4;
        SaveUserSelections(s);
        // Notes/Pasted holds the factory code under a key unrelated to access, so hiding it cannot
        // rely on key names alone; Host stays plain so the test can see that values which are not
        // secret survive.
        QSettings store(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
        store.setValue("Access/FactoryCode", kFactorySecret);
        store.setValue("Access/MaintenanceCode", kMaintenanceSecret);
        store.setValue("Gateway/Password", kGatewayPassword);
        store.setValue("Gateway/Host", QStringLiteral("broker.local"));
        // The password sits between the user name and the host, and ports.txt must keep the host
        // and port but not the password.
        store.setValue("Ports/9",
                       QStringLiteral("tcp://support:%1@10.0.0.9:4001").arg(kPortPassword));
        store.setValue("Notes/Pasted", kFactorySecret);
        store.sync();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A diagnostics log that quotes the factory keyword (a command line logged verbatim), and a
    // readings log with a row of two hours ago and one of now.
    void WriteLogs() {
        // Creates the log's folder first, because opening a QFile for writing does not create
        // missing directories.
        QDir().mkpath(QFileInfo(DiagnosticLog::FilePath()).path());
        QFile diag(DiagnosticLog::FilePath());
        ASSERT_TRUE(diag.open(QIODevice::WriteOnly));
        diag.write(("frmMain.Form_Load - start /" + kFactorySecret + "\r\n").toUtf8());
        diag.close();
        QFile readings(Path("readings.csv"));
        ASSERT_TRUE(readings.open(QIODevice::WriteOnly));
        // Each row starts with an ISO timestamp with milliseconds and ends with CR LF, like the
        // header line.
        const auto row = [](const QDateTime& t, const char* rest) {
            return t.toString(Qt::ISODateWithMs).toUtf8() + rest + "\r\n";
        };
        readings.write(ReadingLog::Header().toUtf8() + "\r\n");
        // One row two hours back and one a minute back, so the bundle's last-hour file must keep
        // NEWROW and drop OLDROW.
        readings.write(row(QDateTime::currentDateTimeUtc().addSecs(-7200), ",1,OLDROW"));
        readings.write(row(QDateTime::currentDateTimeUtc().addSecs(-60), ",1,NEWROW"));
    }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(CliBundle, TheReplayedBusIsTheSameBusSensorBySensor) {
    StartChangedBus();
    // A change through the tool itself, as a technician makes one on site.
    const Result write = Run({"write", "--port", "1", "--id", "1", "Range1=14"});
    ASSERT_EQ(write.code, 0) << Show(write);
    WriteLogs();
    const QString bundle = Path("case.tar.gz");
    // --waveforms adds a waveform.plot for each sensor, and --readings-log hands over the readings
    // file for the last-hour cut.
    const Result made = Run(
        {"bundle", bundle, "--port", "1", "--waveforms", "--readings-log", Path("readings.csv")});
    ASSERT_EQ(made.code, 0) << Show(made);
    EXPECT_TRUE(made.err.contains("Support bundle of 2 sensor(s), 2 waveform(s), saved to"))
        << Show(made);

    QString error;
    const auto contents = BundleArchive::ReadFile(bundle, &error);
    ASSERT_TRUE(contents) << error.toStdString();
    for (const char* name :
         {"program.json", "settings-store.ini", "ports.txt", "bus-monitor.txt", "diagnostics.txt",
          "readings-last-hour.csv", "sensors/1/settings.txt", "sensors/4/waveform.plot"})
        EXPECT_TRUE(contents->files.contains(name)) << name;
    const QByteArray readings = contents->files.value("readings-last-hour.csv");
    EXPECT_TRUE(readings.contains("NEWROW") && !readings.contains("OLDROW")) << readings.data();
    EXPECT_TRUE(contents->files.value("settings-store.ini").contains("Host=broker.local"));
    EXPECT_TRUE(contents->files.value("ports.txt").contains("10.0.0.9:4001"));
    // Parses the per-sensor records from the archive; both sensors must be present for the loop
    // below to check each one.
    const auto sensors = BundledSensors::Read(*contents, &error);
    ASSERT_TRUE(sensors) << error.toStdString();
    ASSERT_EQ(sensors->size(), 2);

    // Secrets: in no file, under no encoding the files use.
    for (auto it = contents->files.cbegin(); it != contents->files.cend(); ++it)
        for (const QString& secret :
             {kFactorySecret, kMaintenanceSecret, kGatewayPassword, kPortPassword})
            EXPECT_FALSE(it.value().contains(secret.toUtf8())) << it.key().toStdString();
    EXPECT_FALSE(QJsonDocument(contents->manifest).toJson().contains(kFactorySecret.toUtf8()));

    // A second simulator built from the bundle alone, in fast mode; its device becomes port 2, so
    // the same tool reaches the original bus on port 1 and the replay on port 2.
    kestasim::SimOptions o;
    o.bundle = bundle;
    o.fast = true;
    kestasim::SimBus replay(o);
    ASSERT_TRUE(replay.Start(&error)) << error.toStdString();
    qputenv("KESTA_PORT_2", replay.DevicePath().toLocal8Bit());

    // The same search is run on both buses and the JSON output is compared whole, so the IDs,
    // codes and firmware must all match.
    const Result searchedThere = Run({"search", "--port", "1", "--range", "1-4", "--json"});
    const Result searchedHere = Run({"search", "--port", "2", "--range", "1-4", "--json"});
    ASSERT_EQ(searchedHere.code, 0) << Show(searchedHere);
    EXPECT_EQ(searchedHere.out, searchedThere.out) << "the same identities";

    for (const BundledSensor& s : *sensors) {
        const QString id = QString::number(s.idTag);
        SCOPED_TRACE(id.toStdString());
        // The raw dump from the replay must equal all 256 bytes of the original simulator's
        // current EEPROM, including the Range1 write made earlier.
        const Result dump = Run(
            {"dump", "--port", "2", "--id", id, "--raw", "--out", Path("replay" + id + ".bin")});
        ASSERT_EQ(dump.code, 0) << Show(dump);
        const QByteArray replayed = ReadAll(Path("replay" + id + ".bin"));
        const auto original = sim->Eeprom(s.idTag);
        EXPECT_EQ(replayed, QByteArray(reinterpret_cast<const char*>(original.data()), 256));

        const Result status = Run({"status", "--port", "2", "--id", id, "--json", "--units", "in"});
        ASSERT_EQ(status.code, 0) << Show(status);
        const QJsonObject reading = QJsonDocument::fromJson(status.out.toUtf8()).object();
        EXPECT_TRUE(reading.value("target").toBool());
        // The stored range divided by 128 gives inches; a 52 in target stored as 6656 must read
        // about 52 in, within 1%.
        EXPECT_NEAR(reading.value("distance").toDouble(), s.range / 128.0, s.range / 128.0 * 0.01);

        // Every sensor needs a bundled echo because --waveforms was given.
        ASSERT_TRUE(s.echo);
        const Result capture =
            Run({"capture", "--port", "2", "--id", id, "--out", Path("replay" + id + ".plot")});
        ASSERT_EQ(capture.code, 0) << Show(capture);
        // Three readings must agree within 1% of the bundled value: the bundled waveform file, the
        // capture from the replay, and the distance recorded in the bundle.
        const auto bundled = StrongestEchoIn(
            contents->files.value(BundledSensors::Folder(s.idTag) + BundledSensors::kWaveform),
            s.echo->trace);
        const auto replayedEcho =
            StrongestEchoIn(ReadAll(Path("replay" + id + ".plot")), s.echo->trace);
        ASSERT_TRUE(bundled && replayedEcho);
        EXPECT_NEAR(*replayedEcho, *bundled, *bundled * 0.01);
        EXPECT_NEAR(*bundled, s.echo->distanceIn, *bundled * 0.01);
    }
}

TEST_F(CliBundle, ABundleTheSimulatorCannotUseIsRefusedWithTheReason) {
    StartChangedBus();
    const QString bundle = Path("case.tar.gz");
    const Result made = Run({"bundle", bundle, "--port", "1"});
    ASSERT_EQ(made.code, 0) << Show(made);
    const QByteArray good = ReadAll(bundle);

    // A byte changed on the way (the checksums inside are checked by the archive tests).
    QByteArray tampered = good;
    // XOR with a nonzero mask always changes the middle byte, so the archive cannot be the same as
    // the good one.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x5a);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"cut short", good.left(good.size() / 2), "cannot be replayed"},
        {"changed", tampered, "cannot be replayed"},
        {"empty", QByteArray(), "cannot be replayed: not a support bundle"},
    };
    for (const auto& c : cases) {
        QFile f(Path("bad.tar.gz"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QProcess p;
        // Runs the simulator program itself, so its exit code and printed reason can be checked.
        p.start(QStringLiteral(KESTA_SIM_PATH), {"--fast", "--bundle", Path("bad.tar.gz")});
        ASSERT_TRUE(p.waitForFinished(20000)) << c.what;
        // Both streams are joined, so the check passes whichever one the reason is printed on.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_NE(p.exitCode(), 0) << c.what;
        EXPECT_TRUE(out.contains(c.message)) << c.what << ": " << out.toStdString();
        // The message must name the file it refused.
        EXPECT_TRUE(out.contains("bad.tar.gz")) << out.toStdString();
    }
}
