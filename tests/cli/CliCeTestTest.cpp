// kesta-cli cetest against a simulated bus and its instrument: the same configuration, loop,
// judging and files as the CE test window, without a screen.

#include "CliFixture.h"

#include "base/FixedFolders.h"
#include "base/TextFile.h"
#include "core/CeTestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {

// IDs 1 and 2 sit at a target inside the test's span and ID 3 sits outside it at 30 in, so every
// sample records a Range Fail for ID 3 only.
const QString kThree = QStringLiteral(R"({"sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "14.76 in", "strength": 100},
    {"id": 2, "code": 146, "firmware": 65, "target": "14.76 in", "strength": 100},
    {"id": 3, "code": 102, "firmware": 72, "target": "30 in", "strength": 100}]})");

class CliCeTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        // Clears earlier result files, so the error log read at the end holds only this test's
        // run.
        QDir(FixedFolders::CeTest()).removeRecursively();
        ASSERT_TRUE(dir.isValid());
    }
    // The bus on port 1 (searched 1 to 3) and the instrument on port 2.
    void StartWithInstrument(const QString& scenario) {
        kestasim::SimOptions o;
        o.scenario = WriteScenarioFile(scenario);
        o.fast = true;
        // Makes the simulator expose a second device for the instrument, which is then mapped to
        // port 2 beside the bus on port 1.
        o.instrument = true;
        sim = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        qputenv("KESTA_PORT_1", sim->DevicePath().toLocal8Bit());
        qputenv("KESTA_PORT_2", sim->InstrumentDevicePath().toLocal8Bit());
        UserSelections s;
        s.CommPort = 1;
        s.StartSearchID = 1;
        s.StopSearchID = 3;
        SaveUserSelections(s);
    }
    // Splits on CR LF and expects the last piece to be empty, which proves the file ends with CR
    // LF; an unreadable file gives an empty list.
    static QStringList Lines(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString()) << "every line ends with CR LF";
        return lines;
    }
    QTemporaryDir dir;
};

TEST_F(CliCeTest, RunsTheSamplesIntoTheNextFreeFileWhenTheNameIsTaken) {
    StartWithInstrument(kThree);
    const QString out = dir.filePath(QStringLiteral("chamber.csv"));
    {
        // A file already holds the requested name; it must stay untouched while the results go to
        // chamber-001.csv.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("last week's run\r\n");
    }
    const Result r = Run({"cetest", "--instrument-port", "2", "--samples", "3", "--out", out});
    ASSERT_EQ(r.code, 0) << Show(r);
    const QString used = dir.filePath(QStringLiteral("chamber-001.csv"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("%1 exists; the results go to %2").arg(out, used)))
        << Show(r);
    EXPECT_EQ(Lines(out), QStringList{"last week's run"});

    // One printed line per sample, so --samples 3 gives exactly three lines.
    const QStringList printed = r.out.trimmed().split('\n');
    ASSERT_EQ(printed.size(), 3) << Show(r);
    const QRegularExpression sample(
        R"(^Sample \d: ID 1 14\.7\d in 4\.7\d V; ID 2 14\.7\d in 4\.7\d V; ID 3 29\.9\d in 10\.00 V Range Fail$)");
    for (const QString& line : printed)
        EXPECT_TRUE(sample.match(line).hasMatch()) << line.toStdString();

    const QStringList lines = Lines(used);
    // The header plus 3 samples of 3 sensors: 1 + 9 = 10 lines.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("Date & Time,ID Tag,Range in.,Volts,Failure Reason"));
    for (int i = 1; i < 10; ++i) {
        const QStringList f = lines[i].split(',');
        ASSERT_EQ(f.size(), 5) << lines[i].toStdString();
        // Rows cycle through IDs 1, 2 and 3; row 4 gives (4 - 1) % 3 + 1 = 1.
        EXPECT_EQ(f[1].toInt(), (i - 1) % 3 + 1);
        EXPECT_EQ(f[4], f[1] == "3" ? QStringLiteral("Range Fail") : QString());
    }
    // The sensors got the test configuration (software-triggered, 10 to 20 in span).
    EXPECT_EQ(sim->Eeprom(2)[94], 1);
    EXPECT_EQ(Word(2, 79), 20000);
    EXPECT_TRUE(r.err.contains(QStringLiteral("3 samples of 3 sensors written to %1").arg(used)))
        << Show(r);
    // The error log's first line marks the start of a run.
    const QStringList log = TextFile::ReadLines(CeErrorLogPath());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log[0].endsWith(QLatin1String(" **************** new run ******************")));
}

TEST_F(CliCeTest, ASettingThatDoesNotVerifyEndsTheCommandBeforeTheTest) {
    StartWithInstrument(kThree);
    // Byte 93 is set to 7 and then stuck, so writing the test configuration never verifies and the
    // command gives up after three tries.
    sim->SetEepromByte(2, 93, 7);
    sim->Control(QStringLiteral("fault 2 stuck 100% 93")); // NoEchoTimeout keeps 7
    const QString out = dir.filePath(QStringLiteral("chamber.csv"));
    const Result r = Run({"cetest", "--instrument-port", "2", "--samples", "3", "--out", out});
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral(
        "Setting Failure: Settings did not verify 3 times for Sensor 2. Try Again?  ('No' ends "
        "program) The CE test did not start.")))
        << Show(r);
    // The failure comes before the loop, so no result file is made and nothing is printed.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(CliCeTest, SigtermEndsTheRunAfterAWholeSample) {
    StartWithInstrument(kThree);
    const QString out = dir.filePath(QStringLiteral("night.csv"));
    QProcess p;
    p.start(Program(), {"cetest", "--instrument-port", "2", "--out", out});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    QByteArray printed;
    // Reads stdout in 100 ms slices until two sample lines have arrived, or until 30 s have
    // passed.
    while (printed.count('\n') < 2 && t.elapsed() < 30000) {
        p.waitForReadyRead(100);
        printed += p.readAllStandardOutput();
    }
    ASSERT_GE(printed.count('\n'), 2) << p.readAllStandardError().toStdString();
    // The run must finish the sample it is on and then exit normally with code 0.
    p.terminate(); // SIGTERM
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output printed after the signal is collected too, so a sample finished after the terminate
    // still counts.
    printed += p.readAllStandardOutput();
    const int samples = static_cast<int>(printed.count('\n'));
    // The header plus 3 rows for each printed sample, so no half-written sample is left in the
    // file.
    EXPECT_EQ(Lines(out).size(), 1 + 3 * samples);
}

TEST_F(CliCeTest, RefusesWhatCannotWorkBeforeTouchingASensor) {
    StartWithInstrument(kThree);
    const QString out = dir.filePath(QStringLiteral("x.csv"));
    // Port 9 points at a path that does not exist, so only the last case gets as far as opening a
    // port, and it fails there with code 3.
    qputenv("KESTA_PORT_9", dir.filePath(QStringLiteral("unplugged")).toLocal8Bit());
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"cetest", "--out", out}, 2, "cetest needs --instrument-port M"},
        {{"cetest", "--instrument-port", "2"}, 2, "cetest needs --out FILE.csv"},
        {{"cetest", "--instrument-port", "100", "--out", out},
         2,
         "--instrument-port takes a whole number from 1 to 99"},
        {{"cetest", "--instrument-port", "2", "--samples", "2", "--minutes", "1", "--out", out},
         2,
         "Give --samples or --minutes, not both"},
        {{"cetest", "--instrument-port", "1", "--out", out},
         2,
         "The instrument cannot share port 1 with the sensor bus"},
        {{"cetest", "--instrument-port", "9", "--out", out}, 3, "Cannot Open Dataq Comm Port 9"},
    };
    // Counters start at zero here, so the frame count below covers these runs alone.
    sim->ResetCounters();
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << Show(r);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << Show(r);
    }
    // Only the last one searched the bus; none wrote a sensor or a result file.
    EXPECT_EQ(sim->FramesReceived(103), 0);
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
