// The waveform viewer on a simulated sensor: what a capture fills and draws, for each frequency
// class and tab layout the simulator has, and how zoom and extended range change the drawing.
#include "ViewerFixture.h"

#include "core/RunOptions.h"
#include "waveform/EchoReadout.h"
#include "waveform/TracePlot.h"
#include "waveform/TraceSetup.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QValueAxis>
#include <cmath>

namespace {
using ViewerCapture = ViewerFixture;

// Speed of sound as the simulator's air has it, inches of target distance per microsecond.
double InchesPerUSec(double airC) {
    // At 20 °C the root is √293.15 ≈ 17.12, so this gives about 0.00676 inches per microsecond.
    // The cursor test does not use it; the first test uses it to turn the sample spacing into a
    // distance tolerance.
    return 0.0003949574 * std::sqrt(airC + 273.15);
}

// Distance of the echo's leading edge on a drawn trace: the first row before the strongest
// echo where the signal has risen a tenth of the way from the quiet air before it to the peak.
double EchoOnset(const TracePlot& plot, const WaveformTrace& trace) {
    // Rows at the start that sit at or above their threshold are passed over, so the peak search
    // begins at the first row below the threshold. Anything drawn before that row cannot be taken
    // for the echo.
    size_t first = 0;
    while (first < plot.Rows.size() &&
           plot.Rows[first].SignalVolts >= plot.Rows[first].ThresholdVolts)
        ++first;
    // The peak is the first row holding the highest signal from `first` on. Later rows of equal
    // height do not move it.
    size_t peak = first;
    for (size_t i = first; i < plot.Rows.size(); ++i)
        if (plot.Rows[i].SignalVolts > plot.Rows[peak].SignalVolts)
            peak = i;
    // Quiet air: the rows a whole echo length before the peak.
    const auto rowsPerUSec = 1.0 / (SampleTimeUSec(trace, 2) - SampleTimeUSec(trace, 1));
    const size_t back = static_cast<size_t>(700.0 * rowsPerUSec);
    double quiet = 0.0;
    // The quiet level is the mean of ten rows that start `back` rows before the peak. The peak
    // must lie at least `back` rows into the plot, or the unsigned index arithmetic leaves the
    // rows.
    for (size_t i = peak - back; i < peak - back + 10; ++i)
        quiet += plot.Rows[i].SignalVolts / 10.0;
    // With quiet air at 0.20 V and a peak of 2.20 V, the level is 0.20 + 0.1 × 2.00 = 0.40 V.
    const double level = quiet + 0.1 * (plot.Rows[peak].SignalVolts - quiet);
    size_t onset = peak;
    // The walk stops at the first row below the level. The onset is therefore the earliest row of
    // the unbroken run that climbs to the peak, not the first crossing anywhere in the trace.
    while (onset > 0 && plot.Rows[onset - 1].SignalVolts >= level)
        --onset;
    return plot.Rows[onset].Distance;
}

// Each case starts a fresh simulator and window, then checks the tab layout, the sample counts,
// the drawing against the shared plot arithmetic, the echo position and the read-out labels.
TEST_F(ViewerCapture, EachFrequencyAndLayoutCapturesEveryTraceAndDrawsTheEchoAtTheTarget) {
    // `code` and `fw` go into the simulated sensor's JSON. `tabs` and `captions` are the layout
    // the viewer must show. `samples` is the length of every captured trace.
    const struct {
        const char* name;
        int code;
        int fw;
        double targetIn;
        int tabs;
        int samples;
        int longLowGainTab; // the trace the echo is looked for on
        QStringList captions;
    } cases[] = {
        {"95 kHz, six tabs",
         101,
         72,
         48,
         6,
         1680,
         2,
         {"SHORT PINGS COMBINED", "Long Pings Combined"}},
        {"150 kHz, six tabs",
         102,
         72,
         48,
         6,
         800,
         2,
         {"SHORT PINGS COMBINED", "Long Pings Combined"}},
        {"210 kHz, six tabs",
         100,
         72,
         30,
         6,
         400,
         2,
         {"SHORT PINGS COMBINED", "Long Pings Combined"}},
        {"150 kHz with a built-in short ping, two tabs",
         102,
         10,
         48,
         2,
         800,
         1,
         {"SHORT PING", "Long Ping"}},
        {"95 kHz, older firmware, one tab", 101, 52, 60, 1, 1680, 0, {"LONG PING"}},
    };
    // Counted across all cases, because not every case needs to saturate. Only the total is
    // checked after the loop.
    int railedEchoes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is built once per test, so TearDown then SetUp gives each case its own bus,
        // simulator and main window.
        TearDown();
        SetUp();
        frmMain& w = OpenOn(QStringLiteral(R"({"id": 1, "code": %1, "firmware": %2,
                                              "target": "%3 in", "strength": 100})")
                                .arg(c.code)
                                .arg(c.fw)
                                .arg(c.targetIn));
        // An ASSERT inside the steps only returns from the lambda, so this flag shows that the
        // steps ran to their end.
        bool checked = false;
        ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
            ASSERT_TRUE(FirstCapture(v));
            EXPECT_EQ(v.TabCount(), c.tabs);
            QStringList shown;
            // Tabs are counted by visibility, not by TabCount, so hidden tabs never reach the
            // caption list.
            for (int i = 0; i < frmAcousticSignal::kTabs; ++i)
                if (v.tabTraces->isTabVisible(i))
                    shown << v.tabTraces->tabText(i);
            EXPECT_EQ(shown, c.captions);
            // One trace is checked per visible tab: six for the six-tab layouts, two or one for
            // the others.
            const int captured = c.tabs == 6 ? 6 : c.tabs;
            for (int t = 0; t < captured; ++t)
                EXPECT_EQ(v.Traces()[t].SampleCount(), c.samples) << "trace " << t;

            // The chart draws exactly the rows the shared arithmetic works out.
            const int shownTab = v.ShownTrace();
            // The expected rows are recomputed from the viewer's own trace, source and current
            // options. Both the points drawn and the x-axis maximum must match them exactly.
            const TracePlot expected =
                PlotDataRows(v.Traces()[shownTab], v.Source(), v.CurrentPlotOptions());
            EXPECT_EQ(Drawn(v, shownTab), Expected(expected));
            EXPECT_DOUBLE_EQ(v.MSChart1[shownTab]->AxisX()->max(), expected.Axes.XMax);

            // The echo's leading edge sits at the simulated target, within a sample.
            const WaveformTrace& trace = v.Traces()[c.longLowGainTab];
            // Default options are used here rather than the viewer's current ones, so the onset
            // search does not depend on the on-screen view.
            const TracePlot plot = PlotDataRows(trace, v.Source(), PlotOptions{});
            // This is one sample's worth of distance at 20 °C. With a 10 µs spacing it is about
            // 0.068 in, giving a tolerance of about 0.10 in.
            const double sampleIn =
                (SampleTimeUSec(trace, 2) - SampleTimeUSec(trace, 1)) * InchesPerUSec(20.0);
            EXPECT_NEAR(EchoOnset(plot, trace), c.targetIn, 1.5 * sampleIn);
            // Beside it, what the sensor itself reported at the capture.
            EXPECT_NEAR(v.lblRange->text().section(' ', 0, 0).toDouble(), c.targetIn, 0.5)
                << v.lblRange->text().toStdString();
            EXPECT_TRUE(v.cmdRefreshChart->isEnabled());
            // The margin is formatted with an explicit sign. −0.35 must appear as "Margin -0.35 V"
            // and 0.35 as "Margin +0.35 V". A zero margin takes the "+" branch.
            const std::optional<EchoPeak> peak = StrongestEcho(expected);
            ASSERT_TRUE(peak.has_value());
            const double margin = peak->MarginVolts;
            EXPECT_TRUE(v.lblEchoMargin->text().contains(QStringLiteral("Margin %1%2 V")
                                                             .arg(margin < 0 ? "-" : "+")
                                                             .arg(std::abs(margin), 0, 'f', 2)))
                << v.lblEchoMargin->text().toStdString();
            // An echo drawn at the top of the band says it may have been stronger.
            const bool railed = SampleRail(peak->Row.SignalVolts, v.Source().LowVoltage) > 0;
            railedEchoes += railed ? 1 : 0;
            EXPECT_EQ(v.lblEchoMargin->text().contains(QStringLiteral("Signal at or above %1 V")
                                                           .arg(peak->Row.SignalVolts, 0, 'f', 2)),
                      railed)
                << v.lblEchoMargin->text().toStdString();
            checked = true;
        }));
        // The flag is checked after Viewer returns, so a failed ASSERT inside the steps is also
        // caught here.
        EXPECT_TRUE(checked);
        // The viewer has closed by now, and the main window's status timer must start polling
        // again.
        EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); }))
            << "the main window polls again once the viewer has closed";
    }
    // Full-strength echoes saturate the detector: the read-out must have said so somewhere.
    EXPECT_GE(railedEchoes, 1);
}

// Extended Range is a factory view: offered only in factory mode.
TEST_F(ViewerCapture, ExtendedRangeIsOfferedInFactoryModeOnly) {
    // Each mode gets its own window and simulator, and both are dropped at the end of the loop so
    // the next OpenOn starts fresh.
    for (const bool factory : {false, true}) {
        SCOPED_TRACE(factory ? "factory mode" : "user mode");
        // Factory mode comes only from the command-line argument, which the next line confirms
        // through Options().
        OpenOn(QStringLiteral(R"({"id": 1, "code": 101, "firmware": 72, "target": "80 in"})"), 1,
               factory ? QStringList{QStringLiteral("/5206839174")} : QStringList{});
        ASSERT_EQ(Options().factoryMode, factory);
        ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
            // The Extended Range item and the whole View menu are both visible only in factory
            // mode.
            EXPECT_EQ(v.mnuExtendedRange->isVisible(), factory);
            const QMenu* view = v.findChild<QMenu*>(QStringLiteral("mnuView"));
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->menuAction()->isVisible(), factory);
        }));
        window.reset();
        sim.reset();
    }
}

TEST_F(ViewerCapture, ZoomAndExtendedRangeRedrawWhatTheSharedArithmeticSays) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 101, "firmware": 72, "target": "80 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        const auto expected = [&](int tab) {
            return Expected(PlotDataRows(v.Traces()[tab], v.Source(), v.CurrentPlotOptions()));
        };
        const int shown = v.ShownTrace();
        // With default settings, 1400 of the 1680 samples are drawn.
        EXPECT_EQ(Drawn(v, shown).size(), 1400) << "a 95 kHz trace shows 1400 of 1680 samples";

        // Zoom is a percentage of the default row count, so 50 gives 700 rows. The redraw runs on
        // a timer, hence the wait.
        v.sliderZoom->setValue(50);
        ASSERT_TRUE(WaitUntil([&] { return Drawn(v, shown).size() == 700; }, 3000))
            << "the slider timer redraws the shown tab";
        EXPECT_EQ(Drawn(v, shown), expected(shown));

        // Extended range takes the base count to all 1680 samples, so at 50 % every tab draws 840
        // rows.
        v.mnuExtendedRange->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !v.PlotsPending(); }));
        for (int tab : {TraceIndex::kShortCombined, TraceIndex::kLongCombined}) {
            EXPECT_EQ(Drawn(v, tab).size(), 840) << "every tab: half of all 1680 samples";
            EXPECT_EQ(Drawn(v, tab), expected(tab));
        }
        // The other tab comes forward at the zoom the slider shows.
        v.sliderZoom->setValue(20);
        ASSERT_TRUE(WaitUntil([&] { return Drawn(v, shown).size() == 336; }, 3000));
        // The tab that comes forward is redrawn at the current zoom. Its plot is pending until
        // that redraw finishes.
        v.tabTraces->setCurrentIndex(TraceIndex::kLongCombined);
        ASSERT_TRUE(WaitUntil([&] { return !v.PlotsPending(); }));
        EXPECT_EQ(Drawn(v, TraceIndex::kLongCombined), expected(TraceIndex::kLongCombined));
        // The current tab's caption is upper case and the other tabs keep mixed case, so the two
        // captions swap case when the current tab changes.
        EXPECT_EQ(v.tabTraces->tabText(TraceIndex::kLongCombined), "LONG PINGS COMBINED");
        EXPECT_EQ(v.tabTraces->tabText(TraceIndex::kShortCombined), "Short Pings Combined");
    }));
}

TEST_F(ViewerCapture, TheCursorReadsOffTheRowUnderTheMouse) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        WaveformChart* chart = v.MSChart1[v.ShownTrace()];
        const TracePlot& plot = v.Plot(v.ShownTrace());
        // A row a third of the way in is mapped from chart values to chart coordinates, then to
        // the scene, then to viewport pixels, so the mouse lands on that row's point.
        const PlotRow& row = plot.Rows[plot.Rows.size() / 3];
        const QPointF inChart = chart->chart()->mapToPosition(
            QPointF(row.Distance, row.SignalVolts), chart->SignalSeries());
        const QPoint inView = chart->mapFromScene(chart->chart()->mapToScene(inChart));
        // The event the window system hands the chart when the mouse moves over it.
        const auto moveTo = [&](const QPoint& at) {
            // A plain move with no buttons is sent directly to the viewport, where the chart's
            // hover handling receives it.
            QMouseEvent move(QEvent::MouseMove, at, chart->viewport()->mapToGlobal(at),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(chart->viewport(), &move);
        };
        moveTo(inView);
        ASSERT_TRUE(WaitUntil([&] { return v.lblCursor->text().contains("Sample"); }, 2000));
        // Within a row of the one aimed at (pixels are coarser than rows).
        const int sample = v.lblCursor->text().section("Sample ", 1).toInt();
        EXPECT_NEAR(sample, row.Row, 2);
        // Signal and threshold are checked against the row the label names, to two decimals, not
        // against the row that was aimed at.
        const PlotRow& shown = plot.Rows[static_cast<size_t>(sample - 1)];
        EXPECT_TRUE(v.lblCursor->text().contains(
            QStringLiteral("Signal %1 V").arg(shown.SignalVolts, 0, 'f', 2)));
        EXPECT_TRUE(v.lblCursor->text().contains(
            QStringLiteral("Threshold %1 V").arg(shown.ThresholdVolts, 0, 'f', 2)));

        // Over a point outside the plot area, the cursor read-out drops its sample line.
        moveTo(QPoint(2, 2)); // outside the plot area
        EXPECT_TRUE(WaitUntil([&] { return !v.lblCursor->text().contains("Sample"); }, 2000));
    }));
}

// Factory mode is switched on after the main window opens and before the viewer does.
TEST_F(ViewerCapture, FactoryModeShowsAllSixTabsWithoutTheWarning) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    Options().factoryMode = true;
    bool warned = false;
    QTimer watch;
    // Every 2 ms the timer records whether a scope warning is the active modal window.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        warned = warned || qobject_cast<frmScopeWarning*>(QApplication::activeModalWidget());
    });
    watch.start(2);
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        QStringList captions;
        for (int i = 0; i < frmAcousticSignal::kTabs; ++i) {
            EXPECT_TRUE(v.tabTraces->isTabVisible(i));
            // Each of the six traces of this 150 kHz sensor draws all 800 of its rows.
            EXPECT_EQ(Drawn(v, i).size(), 800) << "tab " << i;
            captions << v.tabTraces->tabText(i);
        }
        EXPECT_EQ(captions, (QStringList{"Short Ping Low Gain", "Short Ping High Gain",
                                         "Long Ping Low Gain", "Long Ping High Gain",
                                         "SHORT PINGS COMBINED", "Long Pings Combined"}));
    }));
    // No warning was seen while the viewer opened.
    EXPECT_FALSE(warned);
}

// The driver answers the scope warning with AbortDisplay.
TEST_F(ViewerCapture, AbortDisplayLeavesTheSensorAloneAndThePollRunning) {
    frmMain& w = OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72})"));
    QTimer driver;
    QString warningText;
    // The driver records the warning text, then clicks AbortDisplay.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* warning = qobject_cast<frmScopeWarning*>(QApplication::activeModalWidget())) {
            warningText = warning->lblWarning->text();
            warning->AbortDisplay->click();
        }
    });
    driver.start(5);
    // The frame counters restart here, so the waveform-request count covers only this attempt.
    sim->ResetCounters();
    // The trigger returns only after the warning's modal loop has been answered by the driver.
    w.mnutopShowAcousticData->trigger();
    EXPECT_EQ(warningText, frmScopeWarning::WarningText());
    EXPECT_TRUE(warningText.startsWith("WARNING: Displaying the ultrasonic signal will affect"));
    // No waveform request (command 100) reached the sensor, and the status poll kept running.
    EXPECT_EQ(sim->FramesReceived(100), 0);
    EXPECT_TRUE(w.tmrUpdateStatus->isActive());
}
} // namespace
