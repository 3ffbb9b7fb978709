/*
 * Tests of the checks the parameter editor runs when the user leaves a box, presses Enter or
 * switches modes, on simulated sensors opened through EditFixture. A refused entry adds its
 * message, keeps the focus in the box and blinks the box and the message list through tmrBlinkBad,
 * and it never writes to the sensor. An accepted entry adds no message and is reformatted to what
 * will be kept. Editing stops the status poll and disables sensor selection until Cancel; scheme
 * and output-mode choices change other controls and enter edit mode.
 */
#include "EditFixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

namespace {
using EditValidation = EditFixture;

// X-510/150, firmware 72: dual ping with the close-target check (4 in with it, 6 in without).
const char* kSwitchSensor =
    R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in",
                                 "eeprom": {"85": 1, "105": 0}}]})";
// Linear mode (byte 85 = 0) on a current-output sensor, so the output limits are the mA ones.
const char* kLinearCurrentSensor = R"({"sensors": [{"id": 1, "code": 146, "firmware": 65,
                                        "target": "40 in", "eeprom": {"85": 0}}]})";

// Byte 90, the hysteresis, starts at 5 in this scenario, which the last check uses to prove
// validation writes nothing.
TEST_F(EditValidation, HysteresisAbove75IsRefusedBlinksNineTicksAndKeepsTheFocus) {
    frmMain& w = OpenOn(kSwitchSensor);
    // Typing alone already starts the edit; the check runs only when the box is left.
    Type(w.txtHysteresis, "80");
    EXPECT_TRUE(w.Editor().InEditMode());
    // The spy is created before Leave so that every blink tick from the refusal is counted.
    QSignalSpy ticks(w.tmrBlinkBad, &QTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    Leave(w.txtHysteresis);
    EXPECT_EQ(Messages().last(), "Hysteresis must be <= 75 %");
    EXPECT_TRUE(w.tmrBlinkBad->isActive());
    EXPECT_TRUE(w.Editor().BlinkingControls().contains(w.txtHysteresis));
    EXPECT_EQ(QApplication::focusWidget(), w.txtHysteresis);
    // The red style appears on a later tick, so the test waits for it instead of checking at once.
    ASSERT_TRUE(WaitUntil([&] { return w.txtHysteresis->styleSheet().contains("red"); }, 2000));
    EXPECT_TRUE(w.lstMessages->styleSheet().contains("red"));
    // The blink stops by itself after its ticks, without any user action.
    ASSERT_TRUE(WaitUntil([&] { return !w.tmrBlinkBad->isActive(); }, 10000));
    EXPECT_EQ(ticks.count(), 9);
    // Nine ticks of the timer take longer than eight intervals measured from before the refusal.
    EXPECT_GE(clock.elapsed(), 8 * w.tmrBlinkBad->interval());
    EXPECT_TRUE(w.txtHysteresis->styleSheet().isEmpty()) << "colours restored";
    EXPECT_TRUE(w.lstMessages->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.txtHysteresis);
    // Only Program writes to the sensor; a refused entry leaves byte 90 as the sensor held it.
    EXPECT_EQ(sim->Eeprom(1)[90], 5) << "nothing is written by validation";
}

// Rows are applied in order and depend on each other: far and hysteresis set first give the
// close-setpoint limit.
TEST_F(EditValidation, EntriesAreCheckedWithTheirMessages) {
    frmMain& w = OpenOn(kSwitchSensor);
    struct Row {
        QLineEdit* box;
        const char* typed;
        const char* message; // nullptr: accepted
        const char* shown;   // the box's text afterwards
    };
    // A null message means the entry is accepted; shown is the box text after leaving, reformatted
    // if accepted and left as typed if refused, except where rounding to a step applies.
    const Row rows[] = {
        // far 100 in, hysteresis 60 %: the close setpoint must stay below 40 in
        {w.txtFarSetPoint, "100", nullptr, "100.00"},
        {w.txtHysteresis, "60", nullptr, "60"},
        {w.txtCloseSetpoint, "50",
         "Close Setpoint must be < Far Setpoint - (Far Setpoint X Hysteresis/100).", "50"},
        {w.txtCloseSetpoint, "39.5", nullptr, "39.50"},
        {w.txtFarSetPoint, "181", "Distance must be <= 180.00 in.", "181"},
        {w.txtFarSetPoint, "100", nullptr, "100.00"},
        // one count (1/128 in) below the 6 in minimum is the minimum; two counts are not
        {w.txtUserSpecMaxRange, "5.9921875", nullptr, "6.00"},
        {w.txtUserSpecMaxRange, "5.984375",
         "Distance must be >= 6.00 in. OR >= 4.00 in. with ' Minimum Sensing Range 4.00\" ' "
         "selected.",
         "5.984375"},
        {w.txtUserSpecMaxRange, "150", nullptr, "150.00"},
        {w.txtSampleRate, "0", "Sample Rate must be non-zero", "0.00"},
        {w.txtSampleRate, "100", "Sample Rate must be <= 40.00 Samples/sec.", "100.00"},
        {w.txtSampleRate, "12.5", nullptr, "12.50"},
        {w.txtNoEchoTimeout, "300", "The No Echo Timeout must be <= 255", "300"},
        {w.txtNoEchoTimeout, "0", "The No Echo Timeout must be >= 1", "0"},
        {w.txtNoEchoTimeout, "3", nullptr, "3"},
        {w.txtManualTemperature, "90", "Preset Temperature must be <= 70.0", "90.0"},
        {w.txtManualTemperature, "-45", "Preset Temperature must be >= -40.0", "-45.0"},
        {w.txtManualTemperature, "-5", nullptr, "-5.0"},
        {w.txtLpThresh2Time, "30", "Long Ping Threshold 2 Time must be <= 26.214.", "30.000"},
        {w.txtLpThresh2Time, "1.5", nullptr, "1.500"},
        {w.txtSpThresh4Time, "27", "Short Ping Threshold 4 Time must be <= 26.214.", "27.000"},
        {w.txtSpThresh4Time, "1.2", nullptr, "1.200"},
        {w.txtGainSwitchUsecLp, "13000",
         "Long Ping Gain Switch Time must be <= 12000 microseconds.", "13000"},
        {w.txtGainSwitchUsecLp, "2000", nullptr, "2000"},
        {w.txtGainSwitchUsecSp, "9000", "Short Ping Gain Switch Time must be <= 8000 microseconds.",
         "9000"},
        {w.txtGainSwitchUsecSp, "900", nullptr, "900"},
        {w.txtLpLockout, "11000", "Long Ping Gain Blanking Time must be <= 10000 microseconds.",
         "11000"},
        {w.txtLpLockout, "600", nullptr, "600"},
        {w.txtSpLockoutTemp1, "3000",
         "Short Ping Blanking for the Lowest Temperature Range must be <= 2550 microseconds.",
         "3000"},
        {w.txtSpLockoutTemp1, "350", nullptr, "350"},
        {w.txtSpLockoutTemp2, "2600",
         "Short Ping Blanking for the Mid Temperature Range must be <= 2550 microseconds.", "2600"},
        {w.txtSpLockoutTemp2, "350", nullptr, "350"},
        // kept in steps of 10 µs: the box shows what will be kept
        {w.txtSpLockoutTemp3, "2556",
         "Short Ping Blanking for the Highest Temperature Range must be <= 2550 microseconds.",
         "2560"},
        {w.txtSpLockoutTemp3, "554", nullptr, "550"},
        {w.txtUserDescription, "Tank °7", "User Description contains an illegal character",
         "Tank °7"},
        {w.txtUserDescription, "Tank 7", nullptr, "Tank 7"},
    };
    // Each row is checked by whether a message was added, where the focus went and what the box
    // now shows.
    for (const Row& r : rows) {
        // Counted before typing so that an accepted entry can be proven to add no message at all.
        const int before = w.lstMessages->count();
        TypeAndLeave(r.box, r.typed);
        const QString what = r.box->objectName() + " " + r.typed;
        // A refused entry keeps the focus and blinks its own box, so the next row is typed into a
        // box that still has the focus of a refusal.
        if (r.message) {
            EXPECT_EQ(Messages().last(), r.message) << what.toStdString();
            EXPECT_EQ(QApplication::focusWidget(), r.box) << what.toStdString();
            EXPECT_TRUE(w.Editor().BlinkingControls().contains(r.box)) << what.toStdString();
        } else {
            EXPECT_EQ(w.lstMessages->count(), before)
                << what.toStdString() << ": " << Messages().last().toStdString();
            EXPECT_NE(QApplication::focusWidget(), r.box) << what.toStdString();
        }
        // With 100 in and 60 %, the close setpoint must be below 100 − 60 = 40, so 50 is refused
        // and 39.5 accepted.
        EXPECT_EQ(r.box->text(), r.shown) << what.toStdString();
    }
    // The last accepted maximum range, 150 in, is held as 150 × 128 = 19200.
    EXPECT_EQ(w.Editor().HeldUserSpecMaxRange(), 150 * 128);
    // 39.5 in × 128 = 5056 = 39 × 128 + 64.
    EXPECT_EQ(w.Editor().HeldCloseSetpoint(), 39 * 128 + 64);
    // After the last good entry in each box the whole set passes, so no refused value is still
    // held.
    EXPECT_TRUE(w.Editor().ValidateAll());
}

// The validator drops the minus, so a negative arrives only through setText, as from a paste or a
// file.
TEST_F(EditValidation, NegativeHysteresisIsTakenAsItsSize) {
    frmMain& w = OpenOn(kSwitchSensor);
    // A minus cannot be typed; it arrives by paste or from a file.
    Type(w.txtHysteresis, "-2.0.5");
    EXPECT_EQ(w.txtHysteresis->text(), "2.05") << "digits and one point only";
    // setText skips the key filter; Leave then turns −20 into 20 with no hysteresis message.
    w.txtHysteresis->setText("-20");
    Leave(w.txtHysteresis);
    EXPECT_EQ(w.txtHysteresis->text(), "20");
    EXPECT_EQ(w.Editor().Collect().hysteresis, 20);
    EXPECT_FALSE(Messages().last().startsWith("Hysteresis"));
}

TEST_F(EditValidation, LinearModeRefusesEqualDistancesAndOutputsOutsideTheLoop) {
    frmMain& w = OpenOn(kLinearCurrentSensor);
    ASSERT_TRUE(w.opLinearMode->isChecked());
    // checking what the sensor holds changes nothing and starts no edit
    const QMap<QString, QString> shown = Snapshot(w);
    // Checking the held values changes no control and does not enter edit mode.
    EXPECT_TRUE(w.Editor().ValidateAll());
    EXPECT_FALSE(w.Editor().InEditMode());
    EXPECT_EQ(Snapshot(w), shown);
    // The second distance is read back in 1/128 inch, then formatted in the same unit, so typing
    // it into the first box makes the two equal.
    const int32_t range2 = w.Editor().HeldRange2();
    TypeAndLeave(w.txtRange1, DisplayTables::DistanceText(range2, 1));
    EXPECT_EQ(Messages().last(), "Distances in the linear mode must not be equal.");
    EXPECT_EQ(QApplication::focusWidget(), w.txtRange1);
    // both distances blink: they are checked together
    EXPECT_TRUE(w.Editor().BlinkingControls().contains(w.txtRange2));
    // 30 in × 128 = 3840, held once the distances differ.
    TypeAndLeave(w.txtRange1, "30");
    EXPECT_EQ(w.Editor().HeldRange1(), 30 * 128);
    // Current outputs must lie in 3.80 to 20.50 mA; 25 and 2 each fall outside, one on each side.
    TypeAndLeave(w.txtVoltsOrMilliamps2, "25");
    EXPECT_EQ(Messages().last(), "Linear Output Currents must be <= 20.50");
    TypeAndLeave(w.txtVoltsOrMilliamps2, "2");
    EXPECT_EQ(Messages().last(), "Linear Output Currents must be >= 3.80");
    TypeAndLeave(w.txtVoltsOrMilliamps2, "20");
    EXPECT_EQ(w.txtVoltsOrMilliamps2->text(), "20.00");
    // Enter puts a distance into the unit's format without leaving the box
    Type(w.txtRange2, "12.5");
    // Return formats the entry as Tab does but leaves the focus in the box.
    QTest::keyClick(w.txtRange2, Qt::Key_Return);
    EXPECT_EQ(w.txtRange2->text(), "12.50");
    EXPECT_EQ(QApplication::focusWidget(), w.txtRange2);
}

// Frame 3 is counted as the status poll by this test: none may arrive while editing and one must
// come after Cancel.
TEST_F(EditValidation, EditModeStopsThePollAndLocksTheSelectionUntilCancel) {
    frmMain& w = OpenOn(kSwitchSensor);
    ASSERT_FALSE(w.cmdProgramSettings->isVisibleTo(&w));
    ASSERT_TRUE(w.lblStatus->isVisibleTo(&w));
    // Any control change starts the edit; a combo needs no Tab.
    w.cboLTCS->setCurrentIndex(1);
    EXPECT_TRUE(w.Editor().InEditMode());
    EXPECT_TRUE(w.cmdProgramSettings->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdCancelEdit->isVisibleTo(&w));
    EXPECT_TRUE(w.lblEditMode->isVisibleTo(&w));
    EXPECT_FALSE(w.lblStatus->isVisibleTo(&w));
    EXPECT_FALSE(w.tmrUpdateStatus->isActive());
    EXPECT_FALSE(w.cboSensorID->isEnabled());
    EXPECT_FALSE(w.cmdManualTrigger->isEnabled());
    EXPECT_FALSE(w.mnutopUnits->menuAction()->isEnabled());
    EXPECT_FALSE(w.mnuCalVorI->isEnabled());
    // no poll runs while editing
    sim->ResetCounters();
    // 700 ms gives the stopped status timer time to have fired had it still been running.
    QTest::qWait(700);
    EXPECT_EQ(sim->FramesReceived(3), 0);

    w.cmdCancelEdit->click();
    EXPECT_FALSE(w.Editor().InEditMode());
    EXPECT_TRUE(w.lblStatus->isVisibleTo(&w));
    EXPECT_TRUE(w.cboSensorID->isEnabled());
    EXPECT_TRUE(w.mnutopUnits->menuAction()->isEnabled());
    EXPECT_TRUE(w.mnuCalVorI->isEnabled()) << "what was on before is on again";
    EXPECT_TRUE(w.tmrUpdateStatus->isActive());
    // The restarted timer has to send a poll frame again, not just be active.
    ASSERT_TRUE(WaitUntil([&] { return sim->FramesReceived(3) > 0; }));

    // a unit change redisplays the boxes without starting an edit
    w.mnuCm->trigger();
    EXPECT_FALSE(w.Editor().InEditMode());
    // Switched back to inches so later checks in this fixture see the default unit.
    w.mnuIn->trigger();
}

// The two output-mode radio buttons each show their own group and hide the other, and a click
// starts the edit.
TEST_F(EditValidation, OutputModeButtonsShowTheirGroup) {
    frmMain& w = OpenOn(kSwitchSensor);
    EXPECT_TRUE(w.fraSwitchMode->isVisibleTo(&w));
    EXPECT_FALSE(w.fraLinearMode->isVisibleTo(&w));
    // After this, Collect reports linear mode, showing the choice feeds the edited parameters.
    w.opLinearMode->click();
    EXPECT_TRUE(w.fraLinearMode->isVisibleTo(&w));
    EXPECT_FALSE(w.fraSwitchMode->isVisibleTo(&w));
    EXPECT_TRUE(w.Editor().InEditMode());
    EXPECT_FALSE(w.Editor().Collect().switchMode);
    w.opSwitchMode->click();
    EXPECT_TRUE(w.fraSwitchMode->isVisibleTo(&w));
    EXPECT_TRUE(w.Editor().SwitchModeChosen());
    // The hint is part of the box's tooltip, word for word, beside its unit and limits.
    EXPECT_TRUE(w.txtHysteresis->toolTip().contains(
        "Hysteresis is not active when \"No Change\" is selected for \"Mid Zone\""))
        << w.txtHysteresis->toolTip().toStdString();
}

// A named sensitivity scheme fills the threshold and timing controls; a differing control turns
// the scheme to Custom, and putting it back restores the name.
TEST_F(EditValidation, ChoosingASchemeCopiesItAndAChangedThresholdShowsCustom) {
    frmMain& w = OpenOn(kSwitchSensor);
    const int veryHigh = w.cboSensitivity->findText("Very High");
    ASSERT_GE(veryHigh, 0);
    // Choosing the scheme copies its values into the controls and starts the edit.
    w.cboSensitivity->setCurrentIndex(veryHigh);
    EXPECT_TRUE(w.Editor().InEditMode());
    // key 19: long ping 8, 1, 0, 0 at 3000, 3500, 4000 ticks of 0.4 µs; blanking 55, 57, 59
    EXPECT_EQ(w.cboLpThresh[0]->currentData().toInt(), 8);
    EXPECT_EQ(w.cboLpThresh[1]->currentData().toInt(), 1);
    EXPECT_EQ(w.txtLpThresh2Time->text(), "1.200");
    EXPECT_EQ(w.txtLpThresh4Time->text(), "1.600");
    EXPECT_EQ(w.txtSpLockoutTemp1->text(), "550");
    EXPECT_EQ(w.txtGainSwitchUsecLp->text(), "2000");
    EXPECT_EQ(w.cboSensitivity->currentText(), "Very High");
    // 12 differs from the scheme's 8, so the combo no longer matches any scheme and shows Custom.
    w.cboLpThresh[0]->setCurrentIndex(w.cboLpThresh[0]->findData(12));
    EXPECT_EQ(w.cboSensitivity->currentText(), "Custom");
    // Back to 8, every control matches the scheme again, so its name comes back.
    w.cboLpThresh[0]->setCurrentIndex(w.cboLpThresh[0]->findData(8));
    EXPECT_EQ(w.cboSensitivity->currentText(), "Very High");
}
} // namespace
