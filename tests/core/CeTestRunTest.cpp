// The CE test loop on a simulated bus and instrument: result lines, error-log lines, the
// instrument gone and back, a result file that cannot be written for a while, pause and stop.

#include "CeTestFixture.h"

#include "ScriptedInstrument.h"
#include "core/CeTestJudging.h"
#include "link/LinkErrors.h"
#include "support/FileSizeLimit.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Four sensors at the test distance; ID 2 has a current output, ID 10 no instrument channel.
const QString kFour = QStringLiteral(R"({"sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "14.76 in", "strength": 100},
    {"id": 2, "code": 146, "firmware": 65, "target": "14.76 in", "strength": 100},
    {"id": 3, "code": 102, "firmware": 72, "target": "14.76 in", "strength": 100},
    {"id": 10, "code": 102, "firmware": 72, "target": "14.76 in", "strength": 100}]})");

struct Line {
    QString stamp;
    int id = 0;
    QString range, volts, failure;
};

// The result file: header first, then its lines; every line ends in CR LF.
QList<Line> ResultLines(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    QList<QByteArray> rows = bytes.split('\n');
    rows.removeLast();
    EXPECT_EQ(rows.value(0), QByteArray("Date & Time,ID Tag,Range in.,Volts,Failure Reason\r"));
    QList<Line> lines;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList f = QString::fromLocal8Bit(rows[i].chopped(1)).split(QLatin1Char(','));
        EXPECT_EQ(f.size(), 5) << rows[i].toStdString();
        lines << Line{f.value(0), f.value(1).toInt(), f.value(2), f.value(3), f.value(4)};
    }
    return lines;
}

class CeTestRunTest : public CeTestFixture {
protected:
    // Tests that look only at the loop leave the sensors as they come (the configuration costs
    // a second per sensor); their lines then fail, which changes nothing they check.
    void StartFour(bool configure = true) {
        StartBus(kFour, 1, 10);
        ASSERT_EQ(run->Sensors().size(), 4);
        if (configure) {
            ASSERT_TRUE(run->InitSettings({}));
        }
    }
    QString ResultPath() const { return dir.filePath(QStringLiteral("run.csv")); }
    void Start() {
        QString error;
        ASSERT_TRUE(run->Start(ResultPath(), &error)) << error.toStdString();
    }
    bool WaitForSamples(int n, int limitMs = 20000) {
        return RunUntil([&] { return run->SampleCount() >= n && !run->SampleRunning(); }, limitMs);
    }
};

TEST_F(CeTestRunTest, AShortRunWritesEverySensorsLineAndLogsWhatFailed) {
    StartFour();
    SetWord(3, 77, 6000); // ID 3's output now 6 V at 10 in: about 7.9 V at the test distance
    // ID 2 is pulled off the bus after the second sample.
    onSample = [this](int n) {
        if (n == 2)
            sim->Control(QStringLiteral("unplug 2"));
        if (n == 4)
            run->Stop();
    };
    QList<bool> running;
    QObject::connect(run.get(), &CeTestRun::runningChanged, [&](bool r) { running << r; });
    Start();
    EXPECT_EQ(run->OutputPath(), ResultPath());
    ASSERT_TRUE(RunUntil([&] { return !run->Running(); }, 20000));
    EXPECT_EQ(running, (QList<bool>{true, false}));
    EXPECT_EQ(run->SampleCount(), 4);

    const QList<Line> lines = ResultLines(ResultPath());
    ASSERT_EQ(lines.size(), 16);
    for (int sample = 0; sample < 4; ++sample) {
        SCOPED_TRACE(sample + 1);
        const Line* l = &lines[sample * 4];
        EXPECT_EQ((QList<int>{l[0].id, l[1].id, l[2].id, l[3].id}), (QList<int>{1, 2, 3, 10}));
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(l[i].stamp, l[0].stamp); // one time stamp per sample
        // ID 1 passes: the range and the output where the test configuration puts them.
        EXPECT_NEAR(l[0].range.toDouble(), 14.76, 0.05);
        EXPECT_NEAR(l[0].volts.toDouble(), 4.76, 0.05);
        EXPECT_EQ(l[0].failure, QString());
        // ID 2 passes until it is unplugged.
        if (sample < 2) {
            EXPECT_NEAR(l[1].range.toDouble(), 14.76, 0.05);
            EXPECT_NEAR(l[1].volts.toDouble(), 4.76, 0.05);
            EXPECT_EQ(l[1].failure, QString());
        } else {
            EXPECT_EQ(l[1].range, QString());
            EXPECT_EQ(l[1].failure, QStringLiteral("Sensor Comm Fail"));
        }
        // ID 3's offset output fails; its range is fine.
        EXPECT_NEAR(l[2].range.toDouble(), 14.76, 0.05);
        EXPECT_NEAR(l[2].volts.toDouble(), 7.90, 0.05);
        EXPECT_EQ(l[2].failure, QStringLiteral("Voltage Fail"));
        // ID 10 has no channel: no volts, judged on its range alone.
        EXPECT_EQ(l[3].volts, QString());
        EXPECT_EQ(l[3].failure, QString());
    }
    EXPECT_NE(lines[0].stamp, lines[4].stamp);

    const QList<CeSensorState>& s = run->Sensors();
    EXPECT_EQ(s[0].failures, 0);
    EXPECT_EQ(s[1].failures, 2);
    EXPECT_EQ(s[2].failures, 4);
    EXPECT_EQ(s[3].failures, 0);

    // The error log: the start, two lost status requests of ID 2, the stop; the same lines went
    // to the window's list.
    const QStringList log = TextFile::ReadLines(CeErrorLogPath());
    EXPECT_EQ(log, logged);
    const QString lost = QStringLiteral(" GetStatuses Err.Number=%1 Err.Description=")
                             .arg(LinkErrors::errNoResponse);
    EXPECT_EQ(LoggedCount(lost), 2);
    for (const QString& l : logged) {
        if (l.contains(lost)) {
            EXPECT_TRUE(l.endsWith(QLatin1String(" - - ID Tag 2"))) << l.toStdString();
        }
    }
    EXPECT_EQ(LoggedCount(QStringLiteral("Start Test: results to ") + ResultPath()), 1);
    EXPECT_EQ(LoggedCount(QStringLiteral("Stop Test: 4 samples")), 1);
    EXPECT_EQ(logged.size(), 4);
    EXPECT_TRUE(prompter.asked.isEmpty()); // nothing in the loop waits for a person
}

TEST_F(CeTestRunTest, StartNeverReplacesAResultFile) {
    StartFour(false);
    const QString base = ResultPath();
    for (const QString& path : {base, dir.filePath(QStringLiteral("run-001.csv"))}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\r\n");
    }
    QString error;
    ASSERT_TRUE(run->Start(base, &error)) << error.toStdString();
    EXPECT_EQ(run->OutputPath(), dir.filePath(QStringLiteral("run-002.csv")));
    EXPECT_FALSE(run->Start(base, &error));
    EXPECT_EQ(error, QStringLiteral("The CE test is already running."));
    run->Stop();
    QFile kept(base);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me\r\n"));
    EXPECT_TRUE(ResultLines(run->OutputPath()).isEmpty());
}

TEST_F(CeTestRunTest, ATickDuringASampleStartsTheNextOneRightAfterItAndOnlyOnce) {
    StartFour(false);
    // Ticks every 50 ms: a sample (100 ms for the pings alone) sees at least two of them.
    run->SetSamplePeriodMs(50);
    auto* ping = run->findChild<QTimer*>(QStringLiteral("tmrTimeToPing"));
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->timerType(), Qt::PreciseTimer);
    // After the first sample no tick comes any more: only the one remembered from inside it can
    // start another.
    onSample = [&](int n) {
        if (n == 1)
            ping->stop();
    };
    Start();
    ASSERT_TRUE(WaitForSamples(2));
    WaitMs(600, true);
    EXPECT_EQ(run->SampleCount(), 2);
    EXPECT_TRUE(run->Running());
    EXPECT_EQ(ResultLines(ResultPath()).size(), 8);
}

TEST_F(CeTestRunTest, PauseSkipsSamplesAndStopWaitsForTheRunningSample) {
    StartFour(false);
    run->SetSamplePeriodMs(200);
    Start();
    ASSERT_TRUE(WaitForSamples(1));
    run->SetPaused(true);
    EXPECT_TRUE(run->Paused());
    const int paused = run->SampleCount();
    WaitMs(1000, true);
    EXPECT_EQ(run->SampleCount(), paused);
    EXPECT_TRUE(run->Running());
    run->SetPaused(false);
    ASSERT_TRUE(WaitForSamples(paused + 1));

    // Stop from inside a sample (while it waits for the pings): that sample still ends and
    // writes its lines, and no other follows.
    auto* statuses = run->findChild<QTimer*>(QStringLiteral("tmrTimeToGetStatuses"));
    ASSERT_NE(statuses, nullptr);
    int stoppedIn = 0;
    QObject::connect(statuses, &QTimer::timeout, run.get(), [&] {
        if (stoppedIn == 0) {
            stoppedIn = run->SampleCount();
            run->Stop();
            EXPECT_TRUE(run->Running());
        }
    });
    ASSERT_TRUE(RunUntil([&] { return !run->Running(); }, 10000));
    EXPECT_EQ(run->SampleCount(), stoppedIn);
    WaitMs(600, true);
    EXPECT_EQ(run->SampleCount(), stoppedIn);
    EXPECT_EQ(ResultLines(ResultPath()).size(), 4 * stoppedIn);
    EXPECT_EQ(LoggedCount(QStringLiteral("Test paused after sample %1").arg(paused)), 1);
}

TEST_F(CeTestRunTest, ASilentInstrumentCostsOneTimeLimitPerSample) {
    StartBus(kFour, 1, 10, false); // the sensors as they come: only the volts matter here
    ScriptedInstrument silent;     // echoes, never a reading
    qputenv("KESTA_PORT_2", silent.DevicePath().toLocal8Bit());
    dataq->SetReplyTimeoutMs(200);
    ASSERT_TRUE(dataq->OpenDataqPort(kInstrumentPort, nullptr));
    onSample = [this](int n) {
        if (n == 2)
            run->Stop();
    };
    Start();
    ASSERT_TRUE(RunUntil([&] { return !run->Running(); }, 20000));
    // One channel asked per sample; the others failed at once.
    EXPECT_EQ(silent.Commands().count(QStringLiteral("start")), 2);
    const QList<Line> lines = ResultLines(ResultPath());
    ASSERT_EQ(lines.size(), 8);
    for (const Line& l : lines) {
        EXPECT_EQ(l.volts, QString());
        EXPECT_EQ(l.failure, l.id == 10 ? QString() : QStringLiteral("Volts Comm Fail"));
    }
    EXPECT_EQ(LoggedCount(QStringLiteral("ReadDataqChannel Volts Comm Fail - - ID Tag 1: No reply "
                                         "from the instrument on port 2 within 200 ms")),
              2);
    EXPECT_EQ(LoggedCount(QStringLiteral("Volts Comm Fail - - ID Tag 2, 3: the instrument was not "
                                         "asked again in this sample")),
              2);
}

TEST_F(CeTestRunTest, AShortReplyIsAveragedOverWhatCameAndLogged) {
    StartBus(kFour, 1, 10, false);
    // Only the 3rd and 4th of four readings can be averaged: 4 and 6 give 5.00, not 2.00.
    ScriptedInstrument instrument("sc+1.0000sc+2.0000sc+4.0000sc+6.0000" + QByteArray(170, 'x'));
    qputenv("KESTA_PORT_2", instrument.DevicePath().toLocal8Bit());
    ASSERT_TRUE(dataq->OpenDataqPort(kInstrumentPort, nullptr));
    onSample = [this](int) { run->Stop(); };
    Start();
    ASSERT_TRUE(RunUntil([&] { return !run->Running(); }, 20000));
    const QList<Line> lines = ResultLines(ResultPath());
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].volts, QStringLiteral("5.00"));
    for (int id : {1, 2, 3})
        EXPECT_EQ(
            LoggedCount(
                QStringLiteral("ReadDataqChannel - - ID Tag %1: 2 of 5 readings averaged").arg(id)),
            1);
}

TEST_F(CeTestRunTest, AnInstrumentPluggedInLaterIsFoundByTheNextSample) {
    StartBus(kFour, 1, 10, false);
    ASSERT_TRUE(run->InitSettings({}));
    // Port 2 names a device that is not there yet.
    const QString device = dir.filePath(QStringLiteral("instrument"));
    qputenv("KESTA_PORT_2", device.toLocal8Bit());
    EXPECT_FALSE(dataq->OpenDataqPort(kInstrumentPort, nullptr));
    onSample = [&](int n) {
        if (n == 1) {
            ASSERT_TRUE(QFile::link(sim->InstrumentDevicePath(), device));
        }
        if (n == 2)
            run->Stop();
    };
    Start();
    ASSERT_TRUE(RunUntil([&] { return !run->Running(); }, 20000));
    const QList<Line> lines = ResultLines(ResultPath());
    ASSERT_EQ(lines.size(), 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].failure, QStringLiteral("Volts Comm Fail"));
        EXPECT_EQ(lines[4 + i].failure, QString());
        EXPECT_NEAR(lines[4 + i].volts.toDouble(), 4.76, 0.05);
    }
    EXPECT_EQ(LoggedCount(QStringLiteral("ReadDataqChannel Dataq Comm Port did not open: Cannot "
                                         "Open Dataq Comm Port 2")),
              1);
    EXPECT_EQ(LoggedCount(QStringLiteral("Volts Comm Fail - - ID Tag 1, 2, 3")), 1);
    EXPECT_EQ(LoggedCount(QStringLiteral("Dataq Comm Port 2 opened again")), 1);
}

TEST_F(CeTestRunTest, LinesThatCannotBeWrittenAreKeptAndWrittenOnceInOrder) {
    StartFour(false);
    std::unique_ptr<FileSizeLimit> diskFull;
    QList<int> pendingAfter;
    onSample = [&](int n) {
        pendingAfter << run->PendingLineCount();
        if (n == 1) // the disk fills up: sample 2 cannot be written
            diskFull = std::make_unique<FileSizeLimit>(QFileInfo(ResultPath()).size() + 10);
        if (n == 2)
            diskFull.reset();
        if (n == 3)
            run->Stop();
    };
    Start();
    ASSERT_TRUE(RunUntil([&] { return !run->Running(); }, 20000));
    EXPECT_EQ(pendingAfter, (QList<int>{0, 4, 0}));
    const QList<Line> lines = ResultLines(ResultPath());
    ASSERT_EQ(lines.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lines[i].id, (QList<int>{1, 2, 3, 10})[i % 4]);
    EXPECT_NE(lines[0].stamp, lines[4].stamp);
    EXPECT_NE(lines[4].stamp, lines[8].stamp);
    EXPECT_EQ(LoggedCount(QStringLiteral("could not be appended to")), 1);
    EXPECT_EQ(LoggedCount(QStringLiteral("4 lines kept for the next sample")), 1);
    EXPECT_EQ(LoggedCount(QStringLiteral("8 result lines kept since the failed write written")), 1);
}

} // namespace
