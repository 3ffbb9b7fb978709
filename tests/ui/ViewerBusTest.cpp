// The capture as a bus job: the silence choreography on a shared bus, closing during a
// capture, timers and clicks that arrive inside its waits, and a sensor that fails mid-way.
#include "ViewerFixture.h"

#include "ui/main/ParameterEditor.h"
#include "ui/waveform/frmWaveformProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

namespace {
using ViewerBus = ViewerFixture;

// Sensor 1 is the one the viewer captures from; sensor 2 shares the bus and must keep silent
// around each transfer.
const QString kTwoSensors95 = QStringLiteral(R"(
    {"id": 1, "code": 101, "firmware": 72, "target": "50 in"},
    {"id": 2, "code": 102, "firmware": 72, "target": "30 in"})");
const QString kTwoSensors150 = QStringLiteral(R"(
    {"id": 1, "code": 102, "firmware": 72, "target": "40 in"},
    {"id": 2, "code": 102, "firmware": 72, "target": "30 in"})");

// Sensor 2 is told to ignore the bus before each waveform request, and sensor 1 is not; the frames
// before each waveform are checked byte by byte.
TEST_F(ViewerBus, OnASharedBusTheOthersKeepSilentAroundEachTransferAndTheSelectedSensorAnswers) {
    wireTimed = true;
    OpenOn(kTwoSensors95, 2);
    QString otherDuringTransfer, selectedDuringTransfer;
    // Runs once the bus carries a waveform request (command 100), so both sensors' states are read
    // while the transfer is under way; Fired() below proves it ran.
    WhenBusSees(100, [&] {
        otherDuringTransfer = sim->Control(QStringLiteral("show 2"));
        selectedDuringTransfer = sim->Control(QStringLiteral("show 1"));
    });
    int captured = 0;
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v, 40000));
        captured = v.Traces()[TraceIndex::kLongHighGain].SampleCount();
    }));
    // A time-out would cut the long-range high-gain trace short of the 1680 samples the simulator
    // sends.
    EXPECT_EQ(captured, 1680) << "every transfer arrived: no time-out";
    ASSERT_TRUE(Fired());
    EXPECT_TRUE(otherDuringTransfer.contains("ignoring the bus for"))
        << otherDuringTransfer.toStdString();
    EXPECT_FALSE(selectedDuringTransfer.contains("ignoring the bus"))
        << selectedDuringTransfer.toStdString();

    // Each of the four captures: the selected sensor deaf for 293 units (about 15 ms), everyone
    // told to keep silent for 1600 ms (31250 units), the request, the waveform; and nothing else
    // on the bus until the others listen again.
    const QList<BusLine> lines = BusLines();
    const QList<int> waveforms = WaveformLines(lines);
    // One refresh makes four captures: short pings at low gain, then high gain, then long pings at
    // low and high gain.
    ASSERT_EQ(waveforms.size(), 4);
    for (int k = 0; k < waveforms.size(); ++k) {
        SCOPED_TRACE(k);
        const int at = waveforms[k];
        // The frames just before the waveform: the deaf time, the silence and the request, in that
        // order.
        const QList<BusLine> group = SilenceBefore(lines, at, 1);
        ASSERT_GE(group.size(), 3) << lines[at - 1].text.toStdString();
        // Each duration goes as a low byte and a high byte. 293 is low 37 plus 256 times 1. 31250
        // is low 18 plus 256 times 122. At 31250 units for 1600 ms, 293 units come to about 15 ms.
        EXPECT_EQ(group[0].low + 256 * group[0].high, 293);
        EXPECT_EQ(group[1].low + 256 * group[1].high, 31250);
        // k = 0 and 1 ask for short pings (low byte 1), and k = 2 and 3 for long pings. The high
        // byte alternates 0 and 1, from low gain to high gain.
        EXPECT_EQ(group[2].low, k < 2 ? 1 : 0) << "short pings first";
        EXPECT_EQ(group[2].high, k % 2) << "low gain, then high gain";
        EXPECT_TRUE(lines[at].text.endsWith("1680 bytes from 1")) << lines[at].text.toStdString();
        // A frame must follow the waveform for the timing check below to read its time.
        ASSERT_GT(lines.size(), at + 1);
        // The silence and most of the window's margin after it (the two clocks read to the
        // millisecond, and the simulator stamps a frame when it has read it).
        EXPECT_GE(Ms(lines[at + 1].time) - Ms(group[1].time), 1600 + 30)
            << "the next frame waits until the silence is over";
    }
}

// Each of the three ways of closing is asked for while the first waveform request is on the bus.
// The capture must finish that transfer and the others' silence before anything else is sent.
TEST_F(ViewerBus, ClosingDuringACaptureEndsItAfterTheTransferUnderWayAndItsSilence) {
    const struct {
        const char* how;
        std::function<void(frmAcousticSignal&)> close;
    } cases[] = {
        {"Esc", [](frmAcousticSignal& v) { QTest::keyClick(&v, Qt::Key_Escape); }},
        {"Close button", [](frmAcousticSignal& v) { v.cmdClose->click(); }},
        {"title bar", [](frmAcousticSignal& v) { v.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The cases share one test, so the fixture is rebuilt for each to start from a fresh
        // simulator, prompter and window.
        TearDown();
        SetUp();
        frmMain& w = OpenOn(kTwoSensors150, 2);
        bool stillShownAfterAsking = false;
        WhenBusSees(100, [&] {
            frmAcousticSignal* v = ShownViewer();
            ASSERT_NE(v, nullptr);
            c.close(*v);
            // Read right after the close was asked for: the viewer must still be up and capturing,
            // because the close waits for the transfer under way.
            stillShownAfterAsking = v->isVisible() && v->Capturing();
        });
        // Answers the scope warning that comes before the viewer by its EnterDisplay button,
        // polling every 5 ms, because the warning is modal and blocks the trigger below.
        QTimer enter;
        QObject::connect(&enter, &QTimer::timeout, [] {
            if (auto* warning = qobject_cast<frmScopeWarning*>(QApplication::activeModalWidget()))
                warning->EnterDisplay->click();
        });
        enter.start(5);
        w.mnutopShowAcousticData->trigger(); // returns once the viewer has gone
        ASSERT_TRUE(Fired());
        EXPECT_TRUE(stillShownAfterAsking) << "nothing is taken down under the running capture";
        const QList<BusLine> lines = BusLines();
        const QList<int> waveforms = WaveformLines(lines);
        // A second waveform would mean the close let the next capture of the refresh start.
        ASSERT_EQ(waveforms.size(), 1) << "no capture after the one under way";
        const QList<BusLine> group = SilenceBefore(lines, waveforms.last(), 1);
        ASSERT_GE(group.size(), 3);
        ASSERT_GT(lines.size(), waveforms.last() + 1);
        // Counted from the silence command: the next frame on the bus comes only once the silence
        // is over, plus a 30 ms margin.
        EXPECT_GE(Ms(lines[waveforms.last() + 1].time) - Ms(group[1].time), 1000 + 30)
            << "the others' silence ran out before the next frame";
        EXPECT_EQ(ShownViewer(), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); }))
            << "the main window polls again";
    }
}

// Inside the first transfer the test forces a poll tick, a reset-error command, a refresh click
// and a range change. None of them may put a frame between the capture's own frames.
TEST_F(ViewerBus, APollTickAndClicksInsideTheCaptureStartNoSecondBusJob) {
    frmMain& w = OpenOn(kTwoSensors150, 2);
    WhenBusSees(100, [&] {
        frmAcousticSignal* v = ShownViewer();
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->cmdRefreshChart->isEnabled());
        // A zero interval makes the status poll fire at the next turn of the event loop, which
        // falls inside the capture's wait.
        w.tmrUpdateStatus->start(0);
        w.mnuResetError->trigger();
        // The button is disabled at this point (checked above), and clicking a disabled Qt button
        // does nothing.
        v->cmdRefreshChart->click();
        v->mnuExtendedRange->trigger();
    });
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        EXPECT_TRUE(v.cmdRefreshChart->isEnabled());
        EXPECT_EQ(v.Plot(v.ShownTrace()).Rows.size(), 800u) << "the redraw asked for came";
    }));
    ASSERT_TRUE(Fired());
    const QList<BusLine> lines = BusLines();
    const QList<int> waveforms = WaveformLines(lines);
    // Exactly one refresh's four captures, so neither the click nor the range change started a
    // second round.
    ASSERT_EQ(waveforms.size(), 4) << "one refresh: four captures";
    // Steps back from the first waveform over its silence group to the first frame the capture
    // sent.
    const int firstSilence = waveforms.first() - SilenceBefore(lines, waveforms.first(), 1).size();
    // Lines without a command number are skipped. Every command from there to the last waveform
    // must be the capture's own, 110 or 100.
    for (int i = firstSilence; i <= waveforms.last(); ++i)
        if (lines[i].command >= 0)
            EXPECT_TRUE(lines[i].command == 110 || lines[i].command == 100)
                << "inside the capture: " << lines[i].text.toStdString();
    // The reset the menu asked for ran once the capture had let go of the bus.
    int restart = -1;
    // The first command 119 on the bus marks the queued reset. It must come after the last
    // waveform, so the reset waited for the capture to give up the bus.
    for (int i = 0; i < lines.size() && restart < 0; ++i)
        if (lines[i].command == 119)
            restart = i;
    EXPECT_GT(restart, waveforms.last());
}

TEST_F(ViewerBus, ALinkErrorEndsTheRefreshWithAMessageAndLeavesTheWindowUsable) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        const QList<QPointF> before = Drawn(v, v.ShownTrace());
        ASSERT_FALSE(before.isEmpty());
        // Corrupts sensor 1's checksums, so the refresh below fails on a link error.
        sim->Control(QStringLiteral("fault 1 checksum"));
        v.cmdRefreshChart->click();
        ASSERT_TRUE(CaptureDone(v));
        ASSERT_FALSE(prompter.asked.isEmpty());
        EXPECT_EQ(prompter.asked.last().title, "Lost Communications");
        EXPECT_TRUE(prompter.asked.last().text.contains("Invalid Checksum"))
            << prompter.asked.last().text.toStdString();
        EXPECT_TRUE(v.isVisible());
        EXPECT_TRUE(v.cmdRefreshChart->isEnabled());
        // A failed refresh leaves the drawn points exactly as they were before it.
        EXPECT_EQ(Drawn(v, v.ShownTrace()), before) << "the charts keep what they showed";

        sim->Control(QStringLiteral("clear 1"));
        // Counters are zeroed after the fault is cleared, so the four requests counted below
        // belong to this refresh alone.
        sim->ResetCounters();
        v.cmdRefreshChart->click();
        ASSERT_TRUE(CaptureDone(v));
        EXPECT_EQ(sim->FramesReceived(100), 4);
        EXPECT_TRUE(v.lblCaptureStatus->text().startsWith("Captured at"));
    }));
}

TEST_F(ViewerBus, OpeningOnASensorThatDoesNotAnswerSaysSoAndCloses) {
    // This sensor has no target. The second function given to Viewer silences it, and the viewer
    // is expected to close itself within 3 seconds.
    frmMain& w = OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72})"));
    bool wentByItself = false;
    Viewer(
        [&](frmAcousticSignal& v) {
            wentByItself = WaitUntil([&] { return !v.isVisible(); }, 3000);
            for (WaveformChart* chart : v.MSChart1)
                EXPECT_TRUE(chart->isHidden());
        },
        [&] { sim->Control(QStringLiteral("fault 1 silent")); });
    EXPECT_TRUE(wentByItself);
    EXPECT_EQ(ShownViewer(), nullptr);
    ASSERT_FALSE(prompter.asked.isEmpty());
    EXPECT_EQ(prompter.asked.first().title, "Lost Communications");
    EXPECT_EQ(prompter.asked.first().text, "Communications Problem");
    // Once the fault is cleared, the main window's status poll must start again after the viewer
    // closed on failure.
    sim->Control(QStringLiteral("clear 1"));
    EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); }));
}

TEST_F(ViewerBus, ASensorLostDuringACaptureEndsTheRefreshAndSaysSoInTheWindow) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 100, "firmware": 72, "target": "30 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        // The sensor is pulled out at the next waveform request, so the failure comes in the
        // middle of a capture rather than at its start.
        WhenBusSees(100, [&] { sim->Control(QStringLiteral("unplug 1")); });
        v.cmdRefreshChart->click();
        ASSERT_TRUE(CaptureDone(v));
        ASSERT_TRUE(Fired());
        EXPECT_TRUE(v.lblCaptureStatus->text().startsWith(
            "No waveform came from the sensor (Time out waiting for ultrasonic data)"))
            << v.lblCaptureStatus->text().toStdString();
        EXPECT_FALSE(v.progressWindow->isVisible());
        EXPECT_FALSE(v.pbWaveform->isVisible());
        EXPECT_TRUE(v.cmdRefreshChart->isEnabled());

        sim->Control(QStringLiteral("plug 1"));
        // A refresh sent straight after plugging the sensor in would reach it while it restarts.
        QTest::qWait(150); // the sensor restarts on being plugged in
        v.cmdRefreshChart->click();
        ASSERT_TRUE(CaptureDone(v));
        EXPECT_TRUE(v.lblCaptureStatus->text().startsWith("Captured at"))
            << v.lblCaptureStatus->text().toStdString();
    }));
}

TEST_F(ViewerBus, ContinuousUpdatesCaptureRoundAfterRoundUntilCleared) {
    frmMain& w = OpenOn(QStringLiteral(R"({"id": 1, "code": 100, "firmware": 72})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        sim->ResetCounters();
        v.chkContinuousUpdates->setChecked(true);
        // At least three whole rounds of four requests each, 12 frames in all.
        ASSERT_TRUE(WaitUntil([&] { return sim->FramesReceived(100) >= 3 * 4; }, 20000));
        EXPECT_FALSE(w.tmrUpdateStatus->isActive()) << "the main window's poll stays paused";
        v.chkContinuousUpdates->setChecked(false);
        // Unchecking lets the round under way finish. After that, 300 ms pass with no new request.
        ASSERT_TRUE(CaptureDone(v));
        const int after = sim->FramesReceived(100);
        QTest::qWait(300);
        EXPECT_EQ(sim->FramesReceived(100), after);
        // The count stays a multiple of four, so no round was cut short by the uncheck.
        EXPECT_EQ(after % 4, 0) << "every round was whole";
        EXPECT_FALSE(v.progressWindow->isVisible());
    }));
}

TEST_F(ViewerBus, ClosingPutsBackTheTransmitPowerTheMainWindowHolds) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "plus": true})"));
    // Bit 0 of EEPROM byte 121 holds the transmit power. Closing the viewer must write back the
    // value read here.
    const int held = sim->Eeprom(1)[121] & 1;
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        // Flipping the bit stands in for a capture that changed the power. Closing must set it
        // back and report it: Normal Power when the held bit is 0, High Power when it is 1.
        sim->SetEepromByte(1, 121, uint8_t(held ^ 1)); // a capture left it otherwise
    }));
    EXPECT_EQ(sim->Eeprom(1)[121] & 1, held);
    EXPECT_TRUE(Messages().contains(held == 0 ? "Transmit Power was restored to Normal Power"
                                              : "Transmit Power was restored to High Power"))
        << Messages().join("\n").toStdString();
}

TEST_F(ViewerBus, ClosingDoesNotProgramATransmitPowerThatIsOnlyBeingEdited) {
    frmMain& w = OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "plus": true})"));
    const int held = sim->Eeprom(1)[121] & 1;
    ASSERT_FALSE(w.cboTransmitPower->isHidden());
    // Choosing the other power in the combo box puts the editor in edit mode without programming
    // the sensor. Closing the viewer must leave both the EEPROM byte and the edit alone.
    w.cboTransmitPower->setCurrentIndex(w.cboTransmitPower->findData(held ^ 1));
    ASSERT_TRUE(w.Editor().InEditMode());
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) { ASSERT_TRUE(FirstCapture(v)); }));
    EXPECT_EQ(sim->Eeprom(1)[121] & 1, held);
    EXPECT_TRUE(Messages().filter("Transmit Power was restored").isEmpty());
    EXPECT_TRUE(w.Editor().InEditMode()) << "the edit is still the user's to program or cancel";
}
} // namespace
