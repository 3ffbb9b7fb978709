// The factory window's console, threshold sweep and scope capture, and how its tools share the
// bus: one job at a time, a click inside a wait runs after it, a close waits for the tool.

#include "FactoryWindowFixture.h"

#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLineSeries>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// One sensor with ID Tag 1 whose target sits at 48 inches; the console and scope tests expect
// readings near that.
const QString kOneSensor =
    R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "48 in", "strength": 60}]})";

class FactoryBusTools : public FactoryWindowFixture {};

TEST_F(FactoryBusTools, TheConsoleSendsWhatWasTypedAndShowsTheAnswer) {
    OpenFactory(kOneSensor);
    factory->cboCommand->setCurrentText(QStringLiteral("Status"));
    factory->txtCommand1->setText(QStringLiteral("1"));
    Click(factory->cmdSendCommand);
    // The answer is shown as bytes separated by spaces; a status reply has six of them, and the
    // first is the ID Tag asked for.
    const QStringList bytes = factory->lblRecBytes->text().split(QLatin1Char(' '));
    ASSERT_EQ(bytes.size(), 6) << factory->lblRecBytes->text().toStdString();
    EXPECT_EQ(bytes[0], QStringLiteral("1"));
    const double inches = factory->lblRange->text().toDouble();
    EXPECT_NEAR(inches, 48.0, 1.0);
    // The range must show exactly two decimals.
    EXPECT_EQ(factory->lblRange->text().section(QLatin1Char('.'), 1).size(), 2) << "###0.00";

    // 256 is refused before anything goes out: there is one message box and no frame is received.
    factory->txtCommand1->setText(QStringLiteral("256"));
    sim->ResetCounters();
    Click(factory->cmdSendCommand);
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_EQ(sim->FramesReceived(), 0);

    Click(factory->cmdClear);
    EXPECT_TRUE(factory->lblRecBytes->text().isEmpty());
}

TEST_F(FactoryBusTools, ContinuousModeRepeatsAsSeparateJobsUntilUnchecked) {
    OpenFactory(kOneSensor);
    factory->cboCommand->setCurrentText(QStringLiteral("Status"));
    factory->txtCommand1->setText(QStringLiteral("1"));
    factory->chkContinuously->setChecked(true);
    factory->cmdSendCommand->click();
    // Four status frames show that the command repeated, each repeat as its own job.
    ASSERT_TRUE(WaitUntil([&] { return sim->FramesReceived(3) >= 4; }));
    factory->chkContinuously->setChecked(false);
    // Once the box is cleared and the bus is idle, the count must hold still over the next 400 ms.
    ASSERT_TRUE(WaitIdle());
    QTest::qWait(300);
    const int after = sim->FramesReceived(3);
    QTest::qWait(400);
    EXPECT_EQ(sim->FramesReceived(3), after) << "stopped with the box";
}

TEST_F(FactoryBusTools, TheSweepMeasuresWhereTheThresholdCrossesTheEchoAndSaysWhatItLeft) {
    OpenFactory(QStringLiteral(
        R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "48 in", "strength": 20}]})"));
    // The trigger-mode byte at address 94 as it was before the sweep, kept for the report check
    // below.
    const int trigger = sim->Eeprom(1)[94];
    QTemporaryDir dir;
    factory->txtFilePath->setText(dir.filePath(QStringLiteral("sweep")));
    // Auto-increment makes the save add a three-digit counter to the file name.
    factory->chkAutoIncr->setChecked(true);
    // The first level the echo no longer clears, after a sweep of all 18.
    const auto crossing = [&](QStringList* texts) {
        Click(factory->cmdMeasureAll);
        int first = -1;
        for (int i = 0; i < 18; ++i) {
            const QString t = factory->lblRange1[size_t(i)]->text();
            *texts << t;
            // A level counts as heard when its range is within 1.5 in of the 48 in target; any
            // other reading must be the 0.000 of no echo.
            const bool heard = std::abs(t.toDouble() - 48.0) < 1.5;
            EXPECT_TRUE(heard || t == QStringLiteral("0.000")) << t.toStdString();
            if (!heard && first < 0)
                first = i;
            // Once a level has missed, no higher level may hear again, so the heard levels form
            // one run from the bottom.
            EXPECT_FALSE(heard && first >= 0) << "a higher level heard what a lower one missed";
        }
        return first;
    };
    QStringList ranges;
    const int weak = crossing(&ranges);
    // With strength 20, at least the lowest level still hears the echo.
    EXPECT_GT(weak, 0) << ranges.join(QLatin1Char(',')).toStdString();
    // Raising the echo strength to 30 must move the crossing to a higher level.
    ASSERT_FALSE(sim->Control(QStringLiteral("strength 1 30")).startsWith(QStringLiteral("error")));
    QStringList louder;
    EXPECT_GT(crossing(&louder), weak) << "a louder echo clears higher levels";
    EXPECT_EQ(sim->Eeprom(1)[94], 1) << "left in software-trigger mode";
    EXPECT_EQ(sim->Eeprom(1)[31], 0);
    const QStringList report =
        Messages().filter(QStringLiteral("Threshold sweep on ID Tag 1 ended"));
    ASSERT_FALSE(report.isEmpty());
    // The report must say the trigger mode was left on and what it was before, using the byte
    // saved at the start.
    EXPECT_TRUE(
        report.last().contains(QStringLiteral("software trigger mode on (was %1)")
                                   .arg(trigger ? QStringLiteral("on") : QStringLiteral("off"))));

    Click(factory->cmdSaveToFile);
    QFile f(dir.filePath(QStringLiteral("sweep001.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_GE(lines.size(), 19);
    EXPECT_TRUE(lines[1].contains(ranges.first().toLatin1()));
    EXPECT_EQ(factory->txtFilePath1->text(), QStringLiteral("002"));
}

TEST_F(FactoryBusTools, TheScopeCaptureReadsTheBlocksTheSensorSends) {
    OpenFactory(kOneSensor);
    // 0 and 41 fall outside 1 to 40, and x is not a number; each one gets the same single box.
    for (const char* blocks : {"0", "41", "x"}) {
        factory->txtStopAfterBlock->setText(QString::fromLatin1(blocks));
        Click(factory->cmdGetScopePlot);
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                               "Data Error | # data blocks must be between 1 and 40 inclusive.")});
    }
    // The block count goes through the one-byte write tool, with its checks.
    factory->txtWriteEEAdr->setText(QStringLiteral("40"));
    factory->txtStopAfterBlock->setText(QStringLiteral("4"));
    Click(factory->cmdGetScopePlot);
    // Address 40 is refused: there is one box, and neither the byte write (103) nor the capture
    // (100) reaches the sensor.
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_EQ(sim->FramesReceived(103), 0);
    EXPECT_EQ(sim->FramesReceived(100), 0);

    factory->txtWriteEEAdr->setText(QStringLiteral("26"));
    Click(factory->cmdGetScopePlot);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(sim->FramesReceived(100), 1);
    auto* series = qobject_cast<QLineSeries*>(factory->chtScope->chart()->series().value(0));
    ASSERT_TRUE(series);
    // Four blocks come back as 320 points, 80 per block.
    EXPECT_EQ(series->count(), 320);
    EXPECT_TRUE(factory->lblScopeBytes->text().startsWith(QStringLiteral("320 bytes (4 blocks)")));
}

TEST_F(FactoryBusTools, EverySweepMeasuresPreparedAndReportsWhatTheSensorHolds) {
    OpenFactory(kOneSensor);
    // Selects one threshold option for a single sweep, which switches the sensor to software
    // triggering (byte 94 set to 1).
    factory->opThresh[3]->setChecked(true);
    Click(factory->cmdMeasure);
    ASSERT_EQ(sim->Eeprom(1)[94], 1);
    // Between two sweeps the sensor is put back in its own ways: internal triggering, and a
    // second threshold as an image load would leave it.
    Click(factory->cmdAllTriggersInternal);
    ASSERT_EQ(sim->Eeprom(1)[94], 0);
    // Nonzero values at addresses 31 and 91, which the second sweep must bring back to 0.
    sim->SetEepromByte(1, 31, 7);
    sim->SetEepromByte(1, 91, 3);
    Click(factory->cmdMeasure);
    EXPECT_EQ(sim->Eeprom(1)[94], 1) << "the second sweep ran in software trigger mode";
    EXPECT_EQ(sim->Eeprom(1)[31], 0);
    EXPECT_EQ(sim->Eeprom(1)[91], 0);
    const QStringList report =
        Messages().filter(QStringLiteral("Threshold sweep on ID Tag 1 ended"));
    ASSERT_EQ(report.size(), 2);
    EXPECT_TRUE(report.last().contains(QStringLiteral("software trigger mode on")));
    EXPECT_TRUE(report.last().contains(QStringLiteral("Thresh2 0")));
    EXPECT_TRUE(report.last().contains(QStringLiteral("AverageLen 0")));
    // Thresh1 in the report must match what the sensor holds at address 30.
    EXPECT_TRUE(report.last().contains(QStringLiteral("Thresh1 %1").arg(sim->Eeprom(1)[30])));
}

TEST_F(FactoryBusTools, TheScopeCaptureNeverWritesOverASettingAndSilencesTheOtherSensors) {
    OpenFactory(QStringLiteral(
        R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "48 in", "strength": 60},
                        {"id": 2, "code": 102, "firmware": 72, "target": "30 in", "strength": 60}]})"));
    // A copy of sensor 1's whole EEPROM, compared after the refused attempts.
    const auto before = sim->Eeprom(1);
    const QString how = QStringLiteral(": type the stop-after-block address in the one-byte "
                                       "write box.");
    // Each refused address with the reason shown: an empty box, or an address holding a named
    // setting. A leading space is ignored, and both 5 and 6 belong to RangeCal.
    const struct {
        const char* address;
        QString text;
    } refused[] = {
        {"", QStringLiteral("The one-byte write box has no address") + how},
        {"239", QStringLiteral("Address 239 holds PlusEnabled") + how},
        {" 5", QStringLiteral("Address 5 holds RangeCal") + how},
        {"6", QStringLiteral("Address 6 holds RangeCal") + how},
        {"94", QStringLiteral("Address 94 holds SoftwareTriggerMode") + how},
    };
    factory->txtStopAfterBlock->setText(QStringLiteral("10"));
    for (const auto& c : refused) {
        factory->txtWriteEEAdr->setText(QString::fromLatin1(c.address));
        Click(factory->cmdGetScopePlot);
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Stop-After-Block Address | ") + c.text})
            << c.address;
        // Neither a byte write nor a capture command may go out for a refused address.
        EXPECT_EQ(sim->FramesReceived(103), 0) << c.address;
        EXPECT_EQ(sim->FramesReceived(100), 0) << c.address;
    }
    EXPECT_EQ(sim->Eeprom(1), before) << "no setting changed";

    factory->txtWriteEEAdr->setText(QStringLiteral("26"));
    factory->txtStopAfterBlock->setText(QStringLiteral("4"));
    Click(factory->cmdGetScopePlot);
    EXPECT_TRUE(Boxes().isEmpty());
    // Command 110 goes out twice: once to make the selected sensor deaf, and once to silence every
    // sensor.
    EXPECT_EQ(sim->FramesReceived(110), 2) << "the selected sensor deaf, then everyone silent";
    EXPECT_EQ(sim->FramesReceived(100), 1);
    EXPECT_TRUE(factory->lblScopeBytes->text().startsWith(QStringLiteral("320 bytes (4 blocks)")));
    // The capture's block-count write logs its own line, and that line must remain after the
    // capture.
    EXPECT_FALSE(Messages().filter(QStringLiteral("Wrote 4 at address 26; read back 4.")).isEmpty())
        << "the write's own line stays in the message list";
}

TEST_F(FactoryBusTools, ATimerOrClickInsideAToolsWaitRunsAfterTheTool) {
    OpenFactory(kOneSensor);
    factory->cboCommand->setCurrentText(QStringLiteral("Status"));
    factory->txtCommand1->setText(QStringLiteral("1"));
    bool greyed = false;
    int readsWhenProbeRan = -1;
    // Inside the twelve-byte read's one-second pause: a click, the console's repeat timer and
    // another job all arrive.
    QTimer inside;
    // Fires once at 300 ms, inside the twelve-byte read started below.
    inside.setSingleShot(true);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        // Records whether the tools tab was disabled while the read was running.
        greyed = !factory->tabTools->isEnabled();
        factory->cmdReadEE->click(); // greyed: the click starts nothing
        factory->chkContinuously->setChecked(true);
        // Starting the repeat timer at once and queueing a probe job both check that work arriving
        // mid-job waits its turn.
        factory->tmrContinuously->start(0);
        window->RunBusJob(factory.get(), QStringLiteral("probe"),
                          [&] { readsWhenProbeRan = sim->FramesReceived(104); });
    });
    // An extra handler clears the box on the repeat timer's timeout, so the console's repeat does
    // not go on.
    QObject::connect(factory->tmrContinuously, &QTimer::timeout,
                     [&] { factory->chkContinuously->setChecked(false); });
    inside.start(300);
    factory->cmdReadManyEE->click();
    // Waits until the probe has run and the console's repeat has sent a status frame.
    ASSERT_TRUE(WaitUntil([&] { return readsWhenProbeRan >= 0 && sim->FramesReceived(3) > 0; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(greyed);
    // The probe saw all twelve reads, so it ran only after the read ended.
    EXPECT_EQ(readsWhenProbeRan, 12) << "the queued job ran after the whole read";
    EXPECT_EQ(sim->FramesReceived(104), 12) << "the greyed read button started nothing";
    EXPECT_TRUE(factory->tabTools->isEnabled());
}

TEST_F(FactoryBusTools, ClosingDuringAToolWaitsForItThenCloses) {
    OpenFactory(kOneSensor);
    QTimer closer;
    closer.setSingleShot(true);
    bool stillOpen = false;
    // The close click lands 300 ms into the twelve-byte read, and the window must still be visible
    // right after it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        factory->cmdClose->click();
        stillOpen = factory->isVisible();
    });
    closer.start(300);
    factory->cmdReadManyEE->click();
    // Allows up to 15 s for the read to finish and the window to hide.
    ASSERT_TRUE(WaitUntil([&] { return factory->isHidden(); }, 15000));
    EXPECT_TRUE(stillOpen) << "the close waited for the running read";
    EXPECT_EQ(sim->FramesReceived(104), 12) << "the read ran to its end";
}

} // namespace
