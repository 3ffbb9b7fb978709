/*
 * Tests the voltage, current and temperature calibration windows against the simulated bus. The
 * Calibration fixture reads and writes the sensor's EEPROM through `sim` and drives each modal
 * window from a timer that polls the active modal widget, because triggering a menu entry does not
 * return until the command has ended. After each run the frames sent to sensor 1 are read back
 * from the trace to check three things: every EEPROM write was unlocked first, calibration mode
 * was switched off, and the sensor was restarted. Table-driven tests reset `window` and `sim`
 * after every case, so the next case opens on a fresh bus.
 */
#include "DialogLayoutCheck.h"
#include "ViewerFixture.h"

#include "ui/main/frmCalTemperature.h"
#include "ui/main/frmCalVorI.h"

#include <QApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>

namespace {

// Sensor descriptions for StartBus. Codes 102, 142 and 146 are the voltage, single-current and
// dual-current sensors named in the cases below, and the firmware number selects each one's limits
// and defaults.
const QString kVoltage60 = R"({"id": 1, "code": 102, "firmware": 60})";
const QString kVoltage50 = R"({"id": 1, "code": 102, "firmware": 50})";
const QString kCurrent60 = R"({"id": 1, "code": 142, "firmware": 60})";
const QString kDualCurrent60 = R"({"id": 1, "code": 146, "firmware": 60})";
// Setting bit 0 of EEPROM byte 85 puts this sensor in switch mode. The warning then also announces
// Linear Mode, and every way out must set the bit again.
const QString kSwitchVoltage = R"({"id": 1, "code": 102, "firmware": 72, "eeprom": {"85": 1}})";

// EEPROM address of CalVal10V's low byte. The high byte is at 23, so 3800 is stored as 216 at 22
// and 14 at 23 (14 * 256 + 216).
constexpr int kCalVal = 22;
// Address of the temperature correction, read back as a signed byte.
constexpr int kTemperatureCal = 7;
constexpr int kSwitchModeByte = 85;

class Calibration : public ViewerFixture {
public:
    struct Warning {
        QString title;
        QString text;
    };

    void SetCalVal10V(int value) {
        sim->SetEepromByte(1, kCalVal, static_cast<uint8_t>(value & 255));
        sim->SetEepromByte(1, kCalVal + 1, static_cast<uint8_t>(value >> 8));
    }
    // Reassembles the little-endian word that SetCalVal10V splits, so the two functions round-trip
    // any value from 0 to 65535.
    int CalVal10V() const {
        const auto e = sim->Eeprom(1);
        return e[kCalVal] + 256 * e[kCalVal + 1];
    }

    // Triggers `entry`, runs steps on its window once ready() says it takes clicks, and closes
    // it with close() unless the steps did. Every modal window before it goes to `before`.
    // Returns when the menu command has ended.
    template <class Dialog>
    void RunWindow(QAction* entry, const std::function<bool(Dialog&)>& ready,
                   const std::function<void(Dialog&)>& steps,
                   const std::function<void(Dialog&)>& close,
                   const std::function<void(QWidget*)>& before = {}) {
        bool ran = false;
        // The timer fires inside the nested event loops that trigger() starts for the warning and
        // the window, and that is how this code reaches them while trigger() is still blocked.
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* d = qobject_cast<Dialog*>(modal);
            // Modal windows that come before the wanted one, such as the calibration warning, are
            // passed to `before`. Without a `before` callback they are left for the user, and the
            // test would wait.
            if (modal && !d && before)
                before(modal);
            // ready() keeps the clicks back until the window has enabled its buttons. `ran` makes
            // the steps run at most once even if a queued timeout arrives after stop().
            if (!d || ran || !ready(*d))
                return;
            ran = true;
            driver.stop();
            steps(*d);
            // Steps such as cmdExitCalV, Esc or a lost sensor may already have closed the window,
            // so close() is only called on one that is still showing.
            if (d->isVisible())
                close(*d);
        });
        driver.start();
        entry->trigger();
        EXPECT_TRUE(ran) << "the window never got ready";
    }

    // Tools > Calibrate: the warning is answered with Proceed (what it said is returned), and
    // cmdExitCalV closes the calibration window unless the steps did.
    Warning CalibrateOutput(const std::function<void(frmCalVorI&)>& steps) {
        Warning seen;
        RunWindow<frmCalVorI>(
            window->mnuCalVorI, [](frmCalVorI& d) { return d.cmdIncreaseVorI->isEnabled(); }, steps,
            [](frmCalVorI& d) { d.cmdExitCalV->click(); },
            [&](QWidget* modal) {
                auto* w = qobject_cast<frmCalWarning*>(modal);
                if (!w)
                    return;
                // The title and text are taken before Proceed is clicked, because the warning is
                // gone once it has been answered.
                seen = {w->windowTitle(), w->lblWarning->text()};
                DialogLayout::CheckDialog(
                    *w, {{"cmdProceedWithCal", "&Proceed"}, {"cmdAbortCal", "&Abort"}});
                w->cmdProceedWithCal->click();
            });
        return seen;
    }

    // Tools > Calibrate Temperature, likewise; cmdClose ends it.
    void CalibrateTemperature(const std::function<void(frmCalTemperature&)>& steps) {
        RunWindow<frmCalTemperature>(
            window->mnuCalTemperature,
            [](frmCalTemperature& d) { return d.cmdIncTemperature2->isEnabled(); }, steps,
            [](frmCalTemperature& d) { d.cmdClose->click(); });
    }

    frmMain& OpenWithTemperatureOption(const QString& sensor) {
        // Removing the old trace means Sent() sees only this opening's frames. /CALTEMPERATURE is
        // what makes the temperature menu entries visible, as TemperatureEntriesNeedTheirOption
        // shows by leaving it out.
        QFile::remove(trace());
        StartBus(QStringLiteral(R"({"sensors": [%1]})").arg(sensor), trace());
        StoreRange(1, 1, 1);
        frmMain& w = Open({QStringLiteral("/CALTEMPERATURE")});
        w.show();
        EXPECT_TRUE(WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }));
        return w;
    }

    // The frames sent to sensor 1, from the trace.
    QList<BusLine> Sent() const {
        QList<BusLine> out;
        for (const BusLine& l : BusLines())
            if (l.id == 1)
                out << l;
        return out;
    }
    // A negative low or high matches any value, so Is(l, 121) matches every calibration-mode frame
    // whatever its arguments.
    static bool Is(const BusLine& l, int command, int low = -1, int high = -1) {
        return l.command == command && (low < 0 || l.low == low) && (high < 0 || l.high == high);
    }
    // Scans from the end and returns -1 when nothing matches. An ordering check such as
    // EXPECT_GT(LastIndex(...), off) therefore also fails when the frame was never sent.
    static int LastIndex(const QList<BusLine>& lines, int command, int low = -1, int high = -1) {
        for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
            if (Is(lines[i], command, low, high))
                return i;
        return -1;
    }
    // Every EEPROM write to `address` comes right after the maintenance unlock.
    static void ExpectUnlockedWrites(const QList<BusLine>& lines, int address, int writes) {
        int seen = 0;
        for (int i = 0; i < lines.size(); ++i) {
            // Only writes whose low byte equals `address` are counted. For CalVal10V that is the
            // write to 22, one per click.
            if (!Is(lines[i], 103, address))
                continue;
            ++seen;
            // A failing ASSERT here leaves only this helper and not the calling test.
            ASSERT_GT(i, 0);
            EXPECT_TRUE(Is(lines[i - 1], 126, 38, 0))
                << "write at " << lines[i].text.toStdString() << " follows "
                << lines[i - 1].text.toStdString();
        }
        EXPECT_EQ(seen, writes) << "writes to " << address;
    }
    // The way out left calibration mode, put the mode back and restarted the sensor, in that
    // order, after the last calibration frame.
    void ExpectLeftAsFound(bool switchMode) {
        const QList<BusLine> lines = Sent();
        // The last 121 frame must carry low 0. The restart (119) and, in switch mode, the write of
        // 1 to byte 85 must both come after it.
        const int off = LastIndex(lines, 121);
        ASSERT_GE(off, 0);
        EXPECT_EQ(lines[off].low, 0) << "the last calibration-mode frame switches it off";
        EXPECT_GT(LastIndex(lines, 119), off) << "restarted after";
        // The bit must end as it started: 1 for kSwitchVoltage, 0 for the others.
        EXPECT_EQ(sim->Eeprom(1)[kSwitchModeByte] & 1, switchMode ? 1 : 0);
        if (switchMode) {
            EXPECT_GT(LastIndex(lines, 103, kSwitchModeByte, 1), off);
        }
    }
};

TEST_F(Calibration, StepsAndDefaultStayInsideTheSensorsLimitsAndEachWriteIsUnlocked) {
    enum Button { Increase, Decrease, Default };
    struct Case {
        const char* name;
        QString sensor;
        int start;
        Button button;
        bool fine;
        QList<int> after; // CalVal10V after each click
    };
    // Each entry in `after` is one click, and the clamping is visible in the repeated values. For
    // example, a coarse step of 10 from 4090 gives 4095, and the next click stays at 4095. The
    // fw50 sensor stops at 900, and a fine step moves by 1.
    const Case cases[] = {
        {"fw60 voltage up to the top", kVoltage60, 4090, Increase, false, {4095, 4095}},
        {"fw50 down to the bottom", kVoltage50, 905, Decrease, false, {900, 900}},
        {"fw60 fine step", kVoltage60, 3800, Decrease, true, {3799, 3798}},
        {"fw60 current single default", kCurrent60, 3700, Default, false, {3885}},
        {"fw60 current dual default", kDualCurrent60, 3700, Default, false, {3945}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenOn(c.sensor);
        SetCalVal10V(c.start);
        QList<int> values;
        QString shown;
        CalibrateOutput([&](frmCalVorI& d) {
            (c.fine ? d.opFine : d.opCoarse)->setChecked(true);
            QPushButton* b = c.button == Increase   ? d.cmdIncreaseVorI
                             : c.button == Decrease ? d.cmdDecreaseVorI
                                                    : d.cmdRestoreDefault;
            for (int i = 0; i < c.after.size(); ++i) {
                b->click();
                values << CalVal10V();
            }
            shown = d.lblCalValue->text();
        });
        EXPECT_EQ(values, c.after);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Full-scale count %1 ").arg(c.after.last())))
            << shown.toStdString();
        const QList<BusLine> lines = Sent();
        // A write is expected for every click, even when the clamped value does not change.
        ExpectUnlockedWrites(lines, kCalVal, static_cast<int>(c.after.size()));
        ExpectLeftAsFound(false);
        EXPECT_TRUE(window->tmrUpdateStatus->isActive()) << "the poll runs again";
        // Resetting both `window` and `sim` lets OpenOn start the next case on a new bus and a new
        // window.
        window->close();
        window.reset();
        sim.reset();
    }
}

TEST_F(Calibration, WarningAndWindowSayWhatTheSensorOutputs) {
    struct Case {
        QString sensor;
        const char* title;
        const char* text;
        const char* window;
        const char* increase;
        const char* frame;
        const char* outputting;
    };
    // The texts are compared exactly, including the double space after "output".
    const Case cases[] = {
        {kVoltage60, "Calibrate Voltage Warning",
         "Warning - Calibrating the voltage will change the output  temporarily for the sensor "
         "which is on line.",
         "Calibrate Voltage", "&Increase Voltage", "Voltage Change",
         "Sensor 1 is outputting 10 Volts."},
        {kSwitchVoltage, "Calibrate Voltage Warning",
         "Warning - Calibrating the voltage will change the output  and select Linear Mode "
         "temporarily for the sensor which is on line.",
         "Calibrate Voltage", "&Increase Voltage", "Voltage Change",
         "Sensor 1 is outputting 10 Volts."},
        {kCurrent60, "Calibrate Current Warning",
         "Warning - Calibrating the current will change the output  temporarily for the sensor "
         "which is on line.",
         "Calibrate Current", "&Increase Current", "Current Change",
         "Sensor 1 is outputting 20 mA."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        OpenOn(c.sensor);
        const bool current = c.sensor == kCurrent60;
        EXPECT_EQ(window->mnuCalVorI->text(),
                  current ? "&Calibrate Current..." : "&Calibrate Voltage...");
        int linearDuring = -1;
        bool pollDuring = true;
        const Warning seen = CalibrateOutput([&](frmCalVorI& d) {
            EXPECT_EQ(d.windowTitle(), c.window);
            EXPECT_EQ(d.fraStep->title(), c.frame);
            EXPECT_EQ(d.lblOutputing->text(), c.outputting);
            // Sampled while the window is open: bit 0 of the mode byte must be clear, meaning
            // linear, and the status poll must be stopped.
            linearDuring = sim->Eeprom(1)[kSwitchModeByte] & 1;
            pollDuring = window->tmrUpdateStatus->isActive();
            DialogLayout::CheckDialog(d, {{"cmdIncreaseVorI", c.increase},
                                          {"cmdDecreaseVorI", nullptr},
                                          {"cmdRestoreDefault", "&Restore Default"},
                                          {"cmdExitCalV", "E&xit"},
                                          {"opCoarse", nullptr},
                                          {"opFine", nullptr}});
        });
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(linearDuring, 0) << "linear mode while calibrating";
        EXPECT_FALSE(pollDuring);
        ExpectLeftAsFound(c.sensor == kSwitchVoltage);
        window->close();
        window.reset();
        sim.reset();
    }
}

TEST_F(Calibration, AbortAndEscOnTheWarningLeaveTheOutputAlone) {
    OpenOn(kSwitchVoltage);
    // One window serves both passes. ResetCounters makes the frame counts of the second pass its
    // own.
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "cmdAbortCal");
        sim->ResetCounters();
        bool warned = false;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* w = qobject_cast<frmCalWarning*>(QApplication::activeModalWidget())) {
                warned = true;
                driver.stop();
                if (esc)
                    QTest::keyClick(w, Qt::Key_Escape);
                else
                    w->cmdAbortCal->click();
            }
        });
        driver.start();
        window->mnuCalVorI->trigger();
        EXPECT_TRUE(warned);
        // Refusing the warning must send no calibration-mode frame and no EEPROM write, leave the
        // switch bit set and keep the poll running.
        EXPECT_EQ(sim->FramesReceived(121), 0);
        EXPECT_EQ(sim->FramesReceived(103), 0);
        EXPECT_EQ(sim->Eeprom(1)[kSwitchModeByte] & 1, 1);
        EXPECT_TRUE(window->tmrUpdateStatus->isActive());
    }
}

TEST_F(Calibration, SwitchModeComesBackOnEveryWayOut) {
    struct Way {
        const char* name;
        std::function<void(frmCalVorI&)> leave;
        bool programEnds;
    };
    const Way ways[] = {
        {"cmdExitCalV", [](frmCalVorI& d) { d.cmdExitCalV->click(); }, false},
        {"Esc", [](frmCalVorI& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"title bar", [](frmCalVorI& d) { d.close(); }, false},
        {"program exit", [this](frmCalVorI&) { window->close(); }, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        OpenOn(kSwitchVoltage);
        bool closed = false;
        CalibrateOutput([&](frmCalVorI& d) {
            // Confirms that calibration really cleared the switch bit before each way out is
            // tried, so ExpectLeftAsFound(true) proves the bit was restored.
            ASSERT_EQ(sim->Eeprom(1)[kSwitchModeByte] & 1, 0);
            way.leave(d);
            closed = !d.isVisible();
        });
        EXPECT_TRUE(closed);
        ExpectLeftAsFound(true);
        EXPECT_EQ(window->isVisible(), !way.programEnds);
        if (!way.programEnds) {
            EXPECT_TRUE(window->tmrUpdateStatus->isActive());
        }
        window->close();
        window.reset();
        sim.reset();
    }
}

TEST_F(Calibration, ALostSensorClosesTheWindowRestoresItAndIsSearchedFor) {
    OpenOn(kSwitchVoltage);
    SetCalVal10V(3800);
    bool closed = false;
    CalibrateOutput([&](frmCalVorI& d) {
        // Silences sensor 1 before the step. The failed read must then close the window, restore
        // the mode and queue a new search instead of writing.
        sim->Control(QStringLiteral("fault 1 silent"));
        d.cmdIncreaseVorI->click();
        closed = !d.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Messages().contains("Lost communication with sensor, ID Tag 1"));
    ExpectLeftAsFound(true);
    EXPECT_EQ(CalVal10V(), 3800) << "nothing written after the failed read";
    EXPECT_TRUE(window->SearchPending());
    // Once the fault is cleared, the queued search must find the sensor again. The longer 20000 ms
    // wait allows for the search to run.
    sim->Control(QStringLiteral("clear 1"));
    EXPECT_TRUE(
        WaitUntil([&] { return SearchDone() && window->tmrUpdateStatus->isActive(); }, 20000));
}

TEST_F(Calibration, AClickInsideAStepStartsNoSecondStepAndEscWaitsForIt) {
    OpenOn(kVoltage60);
    SetCalVal10V(3800);
    bool enabledInside = true;
    int writesInside = -1;
    bool visibleAfterEsc = false;
    CalibrateOutput([&](frmCalVorI& d) {
        // The second click lands in the calibration-mode pause of the first step.
        WhenBusSees(121, [&] {
            enabledInside = d.cmdIncreaseVorI->isEnabled();
            d.cmdIncreaseVorI->click();
        });
        d.cmdIncreaseVorI->click();
        ASSERT_TRUE(Fired());
        QTest::qWait(300);
        // Two writes make up one step: 3800 plus the coarse step of 10 gives 3810.
        writesInside = sim->FramesReceived(103);
        EXPECT_EQ(CalVal10V(), 3810);

        // Esc inside the next step: the step ends first, then the window.
        WhenBusSees(121, [&] {
            QTest::keyClick(&d, Qt::Key_Escape);
            visibleAfterEsc = d.isVisible();
        });
        d.cmdIncreaseVorI->click();
        ASSERT_TRUE(Fired());
        EXPECT_TRUE(WaitUntil([&] { return !d.isVisible(); }));
    });
    EXPECT_FALSE(enabledInside);
    EXPECT_EQ(writesInside, 2) << "one word written: one step";
    EXPECT_TRUE(visibleAfterEsc);
    EXPECT_EQ(CalVal10V(), 3820);
    ExpectLeftAsFound(false);
}

// Meaningful once kesta-sim drives the output from CalVal10V in calibration mode; until then
// the probe below finds the output fixed and the test is skipped.
TEST_F(Calibration, TheSimulatedOutputMovesWithEachStep) {
    OpenOn(kVoltage60);
    SetCalVal10V(3800);
    CalibrateOutput([&](frmCalVorI& d) {
        // Setting CalVal10V directly shows whether the simulated output follows it. The value goes
        // back to 3800 so the clicks start from a known point.
        SetCalVal10V(3600);
        const double low = sim->AnalogOutput(1);
        SetCalVal10V(3900);
        const double high = sim->AnalogOutput(1);
        SetCalVal10V(3800);
        ASSERT_LT(low, high) << "the simulated output follows CalVal10V";
        const double before = sim->AnalogOutput(1);
        d.cmdIncreaseVorI->click();
        const double up = sim->AnalogOutput(1);
        EXPECT_GT(up, before);
        d.cmdDecreaseVorI->click();
        d.cmdDecreaseVorI->click();
        EXPECT_LT(sim->AnalogOutput(1), up);
    });
}

TEST_F(Calibration, TemperatureStepsAreUnlockedAndStayInsideTheSignedByte) {
    struct Case {
        int start;
        int delta;
        QList<int> after;
    };
    // The byte clamps at 127 and -128. For example, 126 + 1 gives 127 and the next click stays at
    // 127. A start of -127 is stored as the byte 129.
    const Case cases[] = {
        {126, +1, {127, 127}}, {-127, -1, {-128, -128}}, {0, +1, {1}}, {5, -1, {4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        frmMain& w = OpenWithTemperatureOption(kVoltage60);
        ASSERT_TRUE(w.mnuCalTemperature->isVisible());
        ASSERT_TRUE(w.mnuCalTemperature->isEnabled());
        sim->SetEepromByte(1, kTemperatureCal, static_cast<uint8_t>(c.start));
        QList<int> values;
        QString units;
        bool pollDuring = true;
        CalibrateTemperature([&](frmCalTemperature& d) {
            units = d.lblTemperatureUnits2->text();
            pollDuring = w.tmrUpdateStatus->isActive();
            QPushButton* b = c.delta > 0 ? d.cmdIncTemperature2 : d.cmdDecTemperature2;
            for (int i = 0; i < c.after.size(); ++i) {
                b->click();
                // The byte is read back as int8_t, so 128 to 255 come out as negative corrections.
                values << static_cast<int8_t>(sim->Eeprom(1)[kTemperatureCal]);
                EXPECT_EQ(d.lblTemperatureCal->text(),
                          QStringLiteral("Temperature Cal Value = %1").arg(values.last()));
            }
        });
        EXPECT_EQ(values, c.after);
        EXPECT_EQ(units, "Deg. C");
        EXPECT_FALSE(pollDuring);
        const QList<BusLine> lines = Sent();
        ExpectUnlockedWrites(lines, kTemperatureCal, static_cast<int>(c.after.size()));
        // The restart must follow the last write to the temperature byte.
        EXPECT_GT(LastIndex(lines, 119), LastIndex(lines, 103, kTemperatureCal));
        EXPECT_TRUE(w.tmrUpdateStatus->isActive()) << "the poll runs again";

        // Display Temperature Cal reports the stored value as a message.
        w.mnuDispTempCal->trigger();
        EXPECT_EQ(Messages().last(),
                  QStringLiteral("Temperature Cal Value = %1").arg(c.after.last()));
        window->close();
        window.reset();
        sim.reset();
    }
}

TEST_F(Calibration, TheTemperatureShownFollowsTheCorrectionInTheChosenUnit) {
    frmMain& w = OpenWithTemperatureOption(kVoltage60);
    w.mnuFahrenheit->trigger();
    sim->SetEepromByte(1, kTemperatureCal, 0);
    QString units, before, after;
    CalibrateTemperature([&](frmCalTemperature& d) {
        units = d.lblTemperatureUnits2->text();
        before = d.lblTemperature2->text();
        d.cmdIncTemperature2->click();
        d.cmdIncTemperature2->click();
        after = d.lblTemperature2->text();
        DialogLayout::CheckDialog(d, {{"cmdIncTemperature2", "I&ncrement Temperature"},
                                      {"cmdDecTemperature2", "D&ecrement Temperature"},
                                      {"cmdClose", "&Close"},
                                      {"lblTemperature2", nullptr},
                                      {"lblTemperatureUnits2", nullptr}});
        EXPECT_EQ(d.windowTitle(), "Calibrate Temperature");
    });
    EXPECT_EQ(units, "Deg. F");
    int count = -1;
    // Finds the first raw count in 0 to 253 whose text matches the label before the clicks. Two
    // increments must then show the text for two counts higher, in the chosen unit (Fahrenheit
    // here).
    for (int c = 0; c < 254 && count < 0; ++c)
        if (w.TemperatureText(c) == before)
            count = c;
    ASSERT_GE(count, 0) << before.toStdString();
    EXPECT_EQ(after, w.TemperatureText(count + 2));
}

TEST_F(Calibration, TemperatureEntriesNeedTheirOption) {
    // Without /CALTEMPERATURE both temperature entries stay hidden, while voltage calibration
    // remains available.
    frmMain& w = OpenOn(kVoltage60);
    EXPECT_FALSE(w.mnuCalTemperature->isVisible());
    EXPECT_FALSE(w.mnuDispTempCal->isVisible());
    EXPECT_TRUE(w.mnuCalVorI->isEnabled());
}

} // namespace
