// The CE test window on a simulated bus with its instrument: opening, the run and its files,
// failures as the operator sees them, the port box, and clicks that land inside a sample.

#include "CeWindowFixture.h"

#include "core/CeTestJudging.h"
#include "core/RunOptions.h"

#include "ui/factory/frmFactory.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {
// The CE settings put 10 in at 0 V and 20 in at full scale: 15 in reads 5 V, mid-limits.
const QStringList kAllInLimits = {QStringLiteral("target all 15in")};

// When the file cannot be read, the test is marked failed but goes on, and the lines read so far
// are still returned.
QStringList ResultLines(const QString& path) {
    bool ok = false;
    QStringList lines = TextFile::ReadLines(path, &ok);
    EXPECT_TRUE(ok) << path.toStdString();
    return lines;
}
} // namespace

class CeTestWindow : public CeWindowFixture {};

TEST_F(CeTestWindow, OpeningWritesTheTestSettingsAndLaysOutOneRowPerSensor) {
    OpenCeTest(QStringLiteral("demo"), 10,
               kAllInLimits + QStringList{QStringLiteral("add 9 102 72")});
    // Start is disabled while the window opens and enabled once it is ready; Stop is enabled only
    // during a run.
    EXPECT_FALSE(startEnabledAtOpening);
    EXPECT_TRUE(ce->btnStartTest->isEnabled());
    EXPECT_FALSE(ce->btnStopTest->isEnabled());
    EXPECT_TRUE(Options().factoryMode);
    EXPECT_EQ(ce->lblOutputFile->text(), QStringLiteral("Next Output Path:"));
    EXPECT_TRUE(ce->txtOutputPath->text().endsWith(QStringLiteral("TolvoSensorsCeTest-001.csv")))
        << ce->txtOutputPath->text().toStdString();
    EXPECT_EQ(ce->txtDataqCommPort->text(), QStringLiteral("2"));
    EXPECT_TRUE(ce->lblSwVer->text().startsWith(QStringLiteral("   SW Ver: ")));
    EXPECT_TRUE(ce->btnChangeSensorCommPort->text().startsWith(
        QStringLiteral("&Change Sensor Comm Port (1)")));

    // One row per sensor found, in ID order: 1, 2, 3 and 9.
    QList<int> rows;
    for (QLabel* l : ce->lblIdTag)
        rows << l->text().toInt();
    EXPECT_EQ(rows, (QList<int>{1, 2, 3, 9}));
    EXPECT_TRUE(Row("lblVoltage", 1)->isVisibleTo(ce.get()));
    EXPECT_FALSE(Row("lblVoltage", 9)->isVisibleTo(ce.get()));
    // Opening stores the test settings in each sensor. EEPROM byte 94 has bit 0 set for the
    // software trigger. Range1, with its low byte at 73 and high byte at 74, equals 1280 (0 + 256
    // * 5).
    for (int id : rows) {
        const auto e = sim->Eeprom(id);
        EXPECT_EQ(e[94] & 1, 1) << "software trigger on ID tag " << id;
        EXPECT_EQ(e[73] + 256 * e[74], 1280) << "Range1 of ID tag " << id;
    }
    // Opening also starts the error log with a new-run marker line.
    const QStringList log = TextFile::ReadLines(CeErrorLogPath());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(
        log.first().endsWith(QStringLiteral("**************** new run ******************")));
}

TEST_F(CeTestWindow, StartPauseAndStopWriteTheResultFileAndProposeTheNext) {
    OpenCeTest(QStringLiteral("demo"), 4, kAllInLimits);
    ce->Run().SetSamplePeriodMs(300);
    const QString first = ce->txtOutputPath->text();
    ce->btnStartTest->click();
    EXPECT_EQ(ce->lblOutputFile->text(), QStringLiteral("Current Output Path:"));
    EXPECT_TRUE(ce->txtOutputPath->isReadOnly());
    EXPECT_FALSE(ce->btnStartTest->isEnabled());
    // WaitSamples returns once that many samples are done; the label must show the same count as
    // the run.
    ASSERT_TRUE(WaitSamples(2));
    EXPECT_EQ(ce->lblSamplesPerSensor->text().toInt(), ce->Run().SampleCount());
    EXPECT_NEAR(Row("lblRange", 1)->text().toDouble(), 15.0, 0.2);
    EXPECT_NEAR(Row("lblVoltage", 2)->text().toDouble(), 5.0, 0.2); // current output, 500 ohm
    EXPECT_EQ(Row("lblFailures", 3)->text(), QStringLiteral("0"));

    ce->btnPause->click();
    EXPECT_EQ(ce->btnPause->text(), QStringLiteral("Res&ume"));
    ASSERT_TRUE(WaitIdle());
    // WaitIdle lets any sample under way finish before the count is taken, so three periods later
    // the count must not have grown.
    const int paused = ce->Run().SampleCount();
    QTest::qWait(900); // three periods
    EXPECT_EQ(ce->Run().SampleCount(), paused);
    ce->btnPause->click();
    EXPECT_EQ(ce->btnPause->text(), QStringLiteral("Pa&use"));
    ASSERT_TRUE(WaitSamples(paused + 1));

    // Stopping proposes the next numbered path, -002 after -001, and makes the path box editable
    // again.
    ce->btnStopTest->click();
    ASSERT_TRUE(WaitUntil([&] { return !ce->Run().Running(); }));
    EXPECT_EQ(ce->lblOutputFile->text(), QStringLiteral("Next Output Path:"));
    EXPECT_TRUE(ce->txtOutputPath->text().endsWith(QStringLiteral("TolvoSensorsCeTest-002.csv")));
    EXPECT_FALSE(ce->txtOutputPath->isReadOnly());
    EXPECT_TRUE(ce->btnStartTest->isEnabled());

    const QStringList lines = ResultLines(first);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Date & Time,ID Tag,Range in.,Volts,Failure Reason"));
    // A header plus three lines per sample, one per sensor. Each line has five comma-separated
    // fields and an empty failure reason.
    EXPECT_EQ(lines.size(), 1 + 3 * ce->Run().SampleCount());
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        EXPECT_EQ(f[4], QString()) << line.toStdString();
    }
    EXPECT_EQ(sim->FramesReceived(4), ce->Run().SampleCount()); // one ping per sample
}

TEST_F(CeTestWindow, FailuresAreCountedShownInRedAndWrittenWhileTheRunGoesOn) {
    // Sensor 2 far out of range; sensor 3's output read 3 V high by the instrument; later the
    // instrument is unplugged and plugged back, and sensor 1 leaves the bus.
    OpenCeTest(QStringLiteral("demo"), 4,
               {QStringLiteral("target all 15in"), QStringLiteral("target 2 30in")});
    // The 400 ms period leaves time for the unplug and plug steps between samples.
    ce->Run().SetSamplePeriodMs(400);
    ASSERT_FALSE(sim->Control(QStringLiteral("instrument offset 2 3")).startsWith("error"));
    const QString path = ce->txtOutputPath->text();
    ce->btnStartTest->click();
    ASSERT_TRUE(WaitSamples(2));
    // The failures label begins with the count. After two samples sensor 2 has at least two
    // failures and shows red, while sensor 1 does not.
    EXPECT_GE(Row("lblFailures", 2)->text().section(QLatin1Char(' '), 0, 0).toInt(), 2);
    EXPECT_TRUE(Row("lblFailures", 2)->styleSheet().contains(QStringLiteral("red")));
    EXPECT_FALSE(Row("lblFailures", 1)->styleSheet().contains(QStringLiteral("red")));

    ASSERT_FALSE(sim->Control(QStringLiteral("instrument unplug")).startsWith("error"));
    // At least two samples run while the instrument is unplugged, so volts cannot be read in them.
    const int unplugged = ce->Run().SampleCount();
    ASSERT_TRUE(WaitSamples(unplugged + 2));
    ASSERT_FALSE(sim->Control(QStringLiteral("instrument plug")).startsWith("error"));
    ASSERT_FALSE(sim->Control(QStringLiteral("unplug 1")).startsWith("error"));
    const int plugged = ce->Run().SampleCount();
    // A 30 s limit for three more samples, now with sensor 1 off the bus.
    ASSERT_TRUE(WaitSamples(plugged + 3, 30000));
    ce->btnStopTest->click();
    ASSERT_TRUE(WaitUntil([&] { return !ce->Run().Running(); }));

    // Per sample, per sensor: what each line must say.
    const QStringList lines = ResultLines(path);
    // Tallies each failure reason found in the result file. lastVoltsComm keeps the index of the
    // last line whose volts could not be read.
    int rangeFails = 0, voltageFails = 0, voltsComm = 0, sensorComm = 0, lastVoltsComm = 0;
    int sensor2Lines = 0, sensor2VoltsComm = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 5) << lines[i].toStdString();
        const int id = f[1].toInt();
        if (id == 2)
            ++sensor2Lines;
        // Range failures may belong only to sensor 2. Volt failures may belong only to sensor 3,
        // whose reading sits near 5 V plus the 3 V offset, about 8 V.
        if (f[4] == CeFailure::kRange) {
            EXPECT_EQ(id, 2);
            ++rangeFails;
        } else if (f[4] == CeFailure::kVoltage) {
            EXPECT_EQ(id, 3);
            EXPECT_NEAR(f[3].toDouble(), 8.0, 0.3);
            ++voltageFails;
        } else if (f[4] == CeFailure::kVoltsComm) {
            ++voltsComm;
            sensor2VoltsComm += id == 2;
            lastVoltsComm = i;
        } else if (f[4] == CeFailure::kSensorComm) {
            EXPECT_EQ(id, 1);
            ++sensorComm;
        } else {
            EXPECT_EQ(f[4], QString()) << lines[i].toStdString();
        }
    }
    // Sensor 2 fails its range in every sample but those whose volts could not be read (which
    // are not judged), and is never also failed for volts.
    EXPECT_EQ(sensor2Lines, ce->Run().SampleCount());
    // rangeFails plus sensor2VoltsComm must equal sensor 2's line count exactly: none of its lines
    // is both, and none passes.
    EXPECT_EQ(rangeFails + sensor2VoltsComm, sensor2Lines);
    EXPECT_GE(rangeFails, 4);
    EXPECT_GE(voltageFails, 2);
    EXPECT_GE(voltsComm, 2);
    EXPECT_GE(sensorComm, 2);
    // The instrument came back: the last samples read volts again.
    EXPECT_LT(lastVoltsComm, lines.size() - 3);
    const QStringList log = TextFile::ReadLines(CeErrorLogPath());
    // A failed statuses request is logged together with its error number.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.contains(QStringLiteral("GetStatuses Err.Number="));
    }));
    // What went to the log is also in the window's list, newest at the bottom in view.
    EXPECT_TRUE(WindowLines().contains(log.last()));
}

TEST_F(CeTestWindow, ClicksInsideASampleStartNothingAndACloseWaitsForTheSample) {
    OpenCeTest(QStringLiteral("demo"), 4, kAllInLimits);
    ce->Run().SetSamplePeriodMs(300);
    const QString path = ce->txtOutputPath->text();
    const QDir folder = QFileInfo(path).dir();
    ce->btnStartTest->click();
    ASSERT_TRUE(WaitSamples(1));
    const QStringList files = folder.entryList(QDir::Files);
    sim->ResetCounters();
    bool wasRunning = false;
    // Inside the next sample's wait for the statuses: every button, then the window's close.
    WhenBusSees(4, [&] {
        wasRunning = ce->Run().SampleRunning();
        for (QPushButton* b : {ce->btnStartTest, ce->btnChangeSensorCommPort, ce->btnPause})
            b->click();
        // Exit is clicked last; the close must wait for the running sample to finish and must end
        // the run.
        ce->btnExit->click();
    });
    ASSERT_TRUE(WaitUntil([&] { return Fired(); }));
    EXPECT_TRUE(wasRunning);
    ASSERT_TRUE(WaitUntil([&] { return ce->Closed(); }, 15000));
    EXPECT_FALSE(ce->Run().Running());
    // ResetCounters ran just before this sample, so a count of exactly one frame means no further
    // sample started.
    ASSERT_TRUE(WaitIdle());
    // The sample that was running wrote all of its lines; no second one started.
    EXPECT_EQ(sim->FramesReceived(4), 1);
    const QStringList lines = ResultLines(path);
    // Only whole samples are written: after the header, the lines come in threes.
    EXPECT_EQ((lines.size() - 1) % 3, 0);
    EXPECT_EQ(lines.size(), 1 + 3 * ce->Run().SampleCount());
    EXPECT_EQ(folder.entryList(QDir::Files), files); // no new result file
}

TEST_F(CeTestWindow, TheInstrumentPortBoxTakesOnlyAPortNumber) {
    OpenCeTest(QStringLiteral("demo"), 2, kAllInLimits);
    // A short timer interval makes the window act on the typed text soon after typing.
    ce->tmrOpenDataqCommPort->setInterval(10);
    ce->txtDataqCommPort->clear();
    // "x7" is not a whole number, so it is refused with a message, and the saved port file still
    // holds 2.
    QTest::keyClicks(ce->txtDataqCommPort, QStringLiteral("x7"));
    ASSERT_TRUE(WaitUntil([&] {
        return WindowLines().contains(
            QStringLiteral("The instrument's port must be a whole number from 1 to 99."));
    }));
    EXPECT_EQ(TextFile::ReadLines(DataqPortFilePath()), QStringList{QStringLiteral("2")});

    ce->txtDataqCommPort->clear();
    // A valid port is taken and the instrument opens on it; the window's last line reports that.
    QTest::keyClicks(ce->txtDataqCommPort, QStringLiteral("2"));
    ASSERT_TRUE(WaitUntil([&] {
        return !WindowLines().isEmpty() &&
               WindowLines().last().startsWith(QStringLiteral("Instrument on port 2"));
    }));
    EXPECT_TRUE(ce->Dataq().IsOpen());
}

TEST_F(CeTestWindow, FactoryModeOffersTheTestFromTheMenuAndTheFactoryWindow) {
    OpenCeTest(QStringLiteral("demo"), 2, kAllInLimits);
    ce->close();
    ASSERT_TRUE(WaitUntil([&] { return ce->Closed(); }));
    EXPECT_TRUE(window->mnuCeTest->isVisible());
    EXPECT_TRUE(window->mnuCeTest->isEnabled());

    // Drive the modal windows from a timer: the factory window's CE Test button closes the bench
    // and the CE test window follows.
    QStringList seen;
    QTimer driver;
    // Polls the active modal window every 20 ms. It clicks the factory window's CE Test button
    // once, when the button is shown and the bus is idle. It then closes the CE test window once
    // that window is ready. seen records each step so that later ticks do nothing more.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* f = qobject_cast<frmFactory*>(modal)) {
            if (!seen.contains(QStringLiteral("factory")) && !f->cmdCeTest->isHidden() &&
                !window->App().Bus().Busy()) {
                seen << QStringLiteral("factory");
                f->cmdCeTest->click();
            }
        } else if (auto* c = qobject_cast<frmCeTest*>(modal)) {
            if (c->Ready() && !seen.contains(QStringLiteral("ce"))) {
                seen << QStringLiteral("ce");
                c->close();
            }
        }
    });
    driver.start(20);
    // Opening the menu from a zero-delay timer lets WaitUntil run the event loop while the modal
    // windows are up.
    QTimer::singleShot(0, window.get(), [&] { window->mnuInternal->trigger(); });
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The test is done when both steps have happened, no modal window remains and the bus
            // is idle; 60 s leaves time for both windows to open and close.
            return seen.size() == 2 && !QApplication::activeModalWidget() &&
                   !window->App().Bus().Busy();
        },
        60000))
        << seen.join(',').toStdString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("factory"), QStringLiteral("ce")}));
}

TEST(CeTestEntry, HiddenOutsideFactoryMode) {
    // Checked through the main window's own options: without the factory code the entry is not
    // there at all.
    TestEnvironment::ClearSettings();
    // Default options have no factory mode, so the menu entry must stay hidden and the option must
    // stay off.
    Options() = RunOptions{};
    frmMain w(QStringList{});
    auto* fc = new FactoryCommands(w);
    new CeTestCommands(w, *fc);
    EXPECT_FALSE(w.mnuCeTest->isVisible());
    EXPECT_FALSE(Options().factoryMode);
}

TEST_F(CeTestWindow, SettingsThatDoNotHoldAskAndNoEndsTheProgram) {
    // A worn cell: sensor 2 takes Range2's high byte (10 for 2560) but keeps its old value.
    withInstrument = true;
    StartBus(QStringLiteral("demo"));
    QDir(FixedFolders::CeTest()).removeRecursively();
    // Byte 76 already holds 99, and the fault keeps it there, so the new Range2 never verifies.
    sim->SetEepromByte(2, 76, 99);
    ASSERT_FALSE(sim->Control(QStringLiteral("fault 2 stuck 100% 76")).startsWith("error"));
    StoreRange(1, 3, 1);
    QString problem;
    ASSERT_TRUE(WriteDataqPortFile(2, &problem));
    Open({QStringLiteral("/5206839174")});
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && window->ShownSensor(); }));
    ASSERT_TRUE(WaitIdle());
    // The only prompt is answered No: the CE window closes without becoming ready, and the main
    // window begins closing.
    prompter.answers = {Prompter::Answer::No};
    ce = std::make_unique<frmCeTest>(*window);
    ce->show();
    ASSERT_TRUE(WaitUntil([&] { return ce->Closed(); }, 60000));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Setting Failure"));
    // The message says the settings were tried three times before the question was asked.
    EXPECT_EQ(prompter.asked[0].text,
              QStringLiteral("Settings did not verify 3 times for Sensor 2.\n\n"
                             "Try Again?  ('No' ends program)"));
    EXPECT_FALSE(ce->Ready());
    ASSERT_TRUE(WaitUntil([&] { return window->Closing(); }));
}
