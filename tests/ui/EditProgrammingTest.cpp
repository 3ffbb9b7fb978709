/*
 * Tests that drive the main window's parameter editor the way a user would and then check the
 * simulated sensor's EEPROM, its frame counters and the message list. Each test opens the window
 * on a scenario with OpenOn, changes controls with TypeAndLeave or clicks, then presses Program or
 * Cancel. A successful Program writes to the sensor, restarts it, reads it back and leaves edit
 * mode with the status timer running again. A rejected entry, a value the sensor does not keep or
 * a dropped link stops Program and leaves the user's edits in place. Word(n) reads two EEPROM
 * bytes as a little-endian value, and distances are kept in 1/128 inch.
 */
#include "EditFixture.h"

#include <QPushButton>
#include <QTabWidget>

namespace {
using EditProgramming = EditFixture;

// X-730/160 with current output and firmware 65, in linear mode.
const char* kSensor = R"({"sensors": [{"id": 1, "code": 146, "firmware": 65, "target": "40 in",
                          "partNumber": 730867612, "eeprom": {"85": 0}}]})";

// The user's switch-mode set-up used by the programming tests.
void EnterSwitchSetup(EditFixture& f, frmMain& w) {
    // Clicking switch mode already starts the edit, so each later entry is validated on Tab
    // against switch-mode limits.
    w.opSwitchMode->click();
    f.TypeAndLeave(w.txtFarSetPoint, "80");
    f.TypeAndLeave(w.txtHysteresis, "10");
    f.TypeAndLeave(w.txtCloseSetpoint, "20");
    f.TypeAndLeave(w.txtUserSpecMaxRange, "150");
    // The combo indices chosen here give the DigOuts value the first test expects, 1 | 8 | 16 =
    // 25.
    w.cboNoEcho->setCurrentIndex(1);  // on
    w.cboGTFS->setCurrentIndex(0);    // off
    w.cboMidZone->setCurrentIndex(2); // no change
    w.cboLTCS->setCurrentIndex(1);    // on
    f.TypeAndLeave(w.txtSampleRate, "8");
    f.TypeAndLeave(w.txtUserDescription, "Tank 7");
    // 0.5 ms is stored as 1250 ticks of 0.4 µs, which the first test checks at address 34.
    f.TypeAndLeave(w.txtLpThresh2Time, "0.5");
    // Chosen by item data, not by row, so the expected byte at address 11 is 5 whatever order the
    // list has.
    w.cboSpThresh[0]->setCurrentIndex(w.cboSpThresh[0]->findData(5));
    w.cboAverageLength->setCurrentIndex(w.cboAverageLength->findData(3));
}

TEST_F(EditProgramming, SwitchSetupIsWrittenTheSensorRestartsAndTheWindowShowsWhatItHolds) {
    frmMain& w = OpenOn(kSensor);
    EnterSwitchSetup(*this, w);
    ASSERT_TRUE(w.Editor().InEditMode());
    // Kept so that, after the read-back, the refreshed controls can be compared field by field
    // with what was typed.
    const EditedParameters entered = w.Editor().Collect();
    EXPECT_EQ(entered.digOuts, 1 | 8 | 16);
    // Zeroed here so that only the frames sent by this Program (restart 119, read-back 104) are
    // counted.
    sim->ResetCounters();
    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete"));

    const QStringList m = Messages();
    // The write must finish before the read-back starts, and the read-back before the completion
    // message.
    EXPECT_LT(m.lastIndexOf("Sending Data to Sensor"), m.lastIndexOf("Reading Data from Sensor"));
    EXPECT_LT(m.lastIndexOf("Reading Data from Sensor"), m.lastIndexOf("Programming complete"));
    const auto e = sim->Eeprom(1);
    EXPECT_EQ(e[85], 1) << "SwitchMode";
    EXPECT_EQ(e[88], 25) << "DigOuts: no echo, mid zone no change, close";
    // 20 in × 128 = 2560 and 80 in × 128 = 10240, so the setpoints are held in 1/128 inch.
    EXPECT_EQ(Word(81), 20 * 128);
    EXPECT_EQ(Word(83), 80 * 128);
    EXPECT_EQ(Word(98), 150 * 128);
    EXPECT_EQ(e[90], 10);
    EXPECT_EQ(e[91] & 15, 3);
    // The period spans two words: 8 samples/s is 0.125 s, and 125000000 ns / 400 ns = 312500, so
    // Word(100) + 65536 × Word(102) = 312500.
    EXPECT_EQ(Word(100) + 65536 * Word(102), 312500) << "8 samples/s in ticks of 400 ns";
    EXPECT_EQ(Word(34), 1250) << "0.5 ms in ticks of 0.4 µs";
    EXPECT_EQ(e[11], 5);
    // The description takes 32 bytes from address 41, padded with spaces, not zero-terminated.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(e.data() + 41), 32),
              QByteArray("Tank 7").leftJustified(32, ' '));
    EXPECT_GE(sim->FramesReceived(119), 1) << "restarted";
    EXPECT_GT(sim->FramesReceived(104), 60) << "read back";

    // Collect after the read-back equals what was entered only if every field was written and
    // redisplayed without rounding.
    EXPECT_EQ(w.Editor().Collect(), entered) << "the window shows what the sensor holds";
    EXPECT_EQ(w.txtCloseSetpoint->text(), "20.00");
    EXPECT_EQ(w.txtUserDescription->text(), "Tank 7");
    EXPECT_FALSE(w.Editor().InEditMode());
    // Once out of edit mode the Program button is hidden again and the status poll is back on.
    EXPECT_FALSE(w.cmdProgramSettings->isVisibleTo(&w));
    EXPECT_TRUE(w.tmrUpdateStatus->isActive());
}

TEST_F(EditProgramming, AValueTheSensorDoesNotKeepIsNamedAndTheEditStays) {
    frmMain& w = OpenOn(kSensor);
    EnterSwitchSetup(*this, w);
    // The sensor puts its own hysteresis back while it restarts, as firmware does with a value
    // it refuses. The window runs during the restart pause, so this timer sees the restart.
    bool refused = false;
    // Polls every millisecond because Program's click returns only after the restart pause, and
    // this timer has to run inside that pause.
    QTimer sensorFirmware;
    sensorFirmware.setInterval(1);
    QObject::connect(&sensorFirmware, &QTimer::timeout, [&] {
        if (!refused && sim->FramesReceived(119) > 0) {
            // Address 90 holds the hysteresis; 33 stands for the sensor putting back a value it
            // refused after frame 119, the restart.
            sim->SetEepromByte(1, 90, 33);
            refused = true;
        }
    });
    sim->ResetCounters();
    sensorFirmware.start();
    w.cmdProgramSettings->click();
    // Stopped before the second Program so that the retry is not overwritten and succeeds.
    sensorFirmware.stop();
    ASSERT_TRUE(refused) << "the restart was seen";
    EXPECT_TRUE(Messages().contains("Hysteresis did not take: wrote 10, sensor holds 33"));
    EXPECT_FALSE(Messages().contains("Programming complete"));
    // Only hysteresis differs from what was written, so exactly one "did not take" message appears
    // and only its box blinks.
    EXPECT_EQ(Messages().filter("did not take").size(), 1) << "only what differs is named";
    EXPECT_EQ(w.Editor().BlinkingControls(), QList<QWidget*>{w.txtHysteresis});
    EXPECT_TRUE(w.Editor().InEditMode());
    EXPECT_TRUE(w.cmdProgramSettings->isVisibleTo(&w));
    EXPECT_FALSE(w.tmrUpdateStatus->isActive());
    // the user's values are still there, ready for another try
    EXPECT_EQ(w.txtHysteresis->text(), "10");
    EXPECT_EQ(w.txtCloseSetpoint->text(), "20.00");
    EXPECT_TRUE(w.opSwitchMode->isChecked());

    // The second try still holds the user's entries, so it writes 10 again and, with no firmware
    // timer, the sensor keeps it.
    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete"));
    EXPECT_EQ(sim->Eeprom(1)[90], 10);
    EXPECT_FALSE(w.Editor().InEditMode());
}

TEST_F(EditProgramming, CancelRestoresEveryControlAndWritesNothing) {
    frmMain& w = OpenOn(kSensor);
    const QMap<QString, QString> before = Snapshot(w);
    // More than 40 entries makes sure the snapshot covers the controls of every page and not just
    // a few.
    ASSERT_GT(before.size(), 40);
    EnterSwitchSetup(*this, w);
    // These extra changes cover a check box, a radio button and two combos besides the switch
    // set-up, so Cancel has to restore each kind.
    w.chkSelfHeatCorr->click();
    w.opPresetTemperature->click();
    w.cboAverageType->setCurrentIndex(1 - w.cboAverageType->currentIndex());
    w.cboMasterSlave->setCurrentIndex(2);
    ASSERT_NE(Snapshot(w), before);
    sim->ResetCounters();
    w.cmdCancelEdit->click();
    EXPECT_EQ(Snapshot(w), before);
    // Frame 103 is the EEPROM write counted by these tests; Cancel must not send any.
    EXPECT_EQ(sim->FramesReceived(103), 0) << "no EEPROM write";
    EXPECT_FALSE(w.Editor().InEditMode());
    // The sensor was in linear mode (byte 85 = 0), so Cancel must show the linear group again even
    // though switch mode was chosen.
    EXPECT_TRUE(w.fraLinearMode->isVisibleTo(&w));
    EXPECT_FALSE(w.fraSwitchMode->isVisibleTo(&w));
    EXPECT_TRUE(w.tmrUpdateStatus->isActive());
}

TEST_F(EditProgramming, ARejectedEntryStopsProgrammingBeforeAnyWrite) {
    frmMain& w = OpenOn(kSensor);
    w.opSwitchMode->click();
    // setText skips the Tab validation, so the bad value first meets a check when Program
    // validates everything.
    w.txtHysteresis->setText("90"); // as a file or a paste could leave it
    // Another page is brought forward so the test can see that Program brings the hysteresis page
    // back and focuses the box.
    w.findChild<QTabWidget*>("tabParameters")->setCurrentIndex(2);
    sim->ResetCounters();
    w.cmdProgramSettings->click();
    EXPECT_EQ(Messages().last(), "Hysteresis must be <= 75 %");
    EXPECT_FALSE(Messages().contains("Sending Data to Sensor"));
    EXPECT_EQ(sim->FramesReceived(103), 0);
    EXPECT_EQ(QApplication::focusWidget(), w.txtHysteresis) << "its page is brought forward";
    EXPECT_TRUE(w.Editor().InEditMode());
}

// Factory distances (4.00 in) with the close-target check off are below the minimum that
// setting asks of a new distance; the sensor holds them and nobody touched them, so changing
// another value programs.
TEST_F(EditProgramming, HeldDistancesBelowTheMinimumOfTheCheckOffDoNotBlockAnotherChange) {
    // Bytes 73/74 and 81/82 are 0 and 2, i.e. 512 = 4 in × 128; byte 105 = 0 turns the
    // close-target check off.
    frmMain& w = OpenOn(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in",
        "eeprom": {"73": 0, "74": 2, "81": 0, "82": 2, "105": 0}}]})");
    ASSERT_FALSE(w.chkECTC->isChecked());
    // Hysteresis is the only change, so the untouched distances below the check-off minimum must
    // not be validated as new entries.
    TypeAndLeave(w.txtHysteresis, "7");
    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete")) << Messages().join("\n").toStdString();
    EXPECT_EQ(sim->Eeprom(1)[90], 7);
    // Held distances are written back unchanged: 4 in stays 512.
    EXPECT_EQ(sim->Eeprom(1)[73] + 256 * sim->Eeprom(1)[74], 512) << "kept as the sensor held it";
}

TEST_F(EditProgramming, ALinkErrorWhileProgrammingIsLostCommunication) {
    frmMain& w = OpenOn(kSensor);
    TypeAndLeave(w.txtSampleRate, "8");
    // Every frame to sensor 1 is dropped, so the first write of Program fails.
    sim->Control("fault 1 drop 100%");
    w.cmdProgramSettings->click();
    EXPECT_TRUE(Messages().contains("Lost communication with sensor, ID Tag 1"))
        << Messages().join("\n").toStdString();
    EXPECT_FALSE(Messages().contains("Programming complete"));
    // With the link restored, the search the window starts after losing the sensor finds it again.
    sim->Control("clear 1");
    // the new search shows the sensor again, out of edit mode
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }));
    EXPECT_FALSE(w.Editor().InEditMode());
}

TEST_F(EditProgramming, RecalledValuesAndFactoryDefaultsGoIntoTheEditFields) {
    frmMain& w = OpenOn(kSensor);
    // Builds a numeric SettingValue as a recalled settings file would supply it.
    auto number = [](int32_t n) {
        SettingValue v;
        v.number = n;
        return v;
    };
    // 2560 / 128 = 20 in, shown with two decimals; the raw value is also kept as the held range.
    w.Editor().ApplyRecalledValue(73, number(2560));
    EXPECT_TRUE(w.Editor().InEditMode());
    EXPECT_EQ(w.txtRange1->text(), "20.00");
    EXPECT_EQ(w.Editor().HeldRange1(), 2560);
    // This sensor has a current output, so 4500 shows as 4.50 (mA).
    w.Editor().ApplyRecalledValue(77, number(4500));
    EXPECT_EQ(w.txtVoltsOrMilliamps1->text(), "4.50");
    // Address 259 is past the 256 EEPROM bytes and carries the mid-zone field; the recalled 3
    // selects list index 2.
    w.Editor().ApplyRecalledValue(259, number(3));
    EXPECT_EQ(w.cboMidZone->currentIndex(), 2);
    w.Editor().ApplyRecalledValue(257, number(1));
    EXPECT_EQ(w.cboNoEcho->currentIndex(), 1);
    // 2500 ticks × 0.4 µs = 1.000 ms.
    w.Editor().ApplyRecalledValue(34, number(2500));
    EXPECT_EQ(w.txtLpThresh2Time->text(), "1.000");
    // The blanking is stored in steps of 10 µs, so 12 shows as 120.
    w.Editor().ApplyRecalledValue(10, number(12));
    EXPECT_EQ(w.txtSpLockoutTemp3->text(), "120");
    w.Editor().ApplyRecalledValue(261, number(1));
    EXPECT_TRUE(w.chkManualBlanking->isChecked());
    const QMap<QString, QString> before = Snapshot(w);
    // Address 200 is no field, and a default SettingValue counts as missing; neither may touch any
    // control.
    w.Editor().ApplyRecalledValue(200, number(5));
    w.Editor().ApplyRecalledValue(75, SettingValue{}); // missing in the file
    EXPECT_EQ(Snapshot(w), before) << "other addresses and missing values change nothing";

    // part number 730867-612: the later of the two rows that list 730867-6xx
    w.mnuDisplayDefaults->trigger();
    // The part number matches a defaults row, so the menu must not carry the "Not available"
    // tooltip.
    EXPECT_FALSE(w.mnuDisplayDefaults->toolTip().startsWith("Not available"));
    EXPECT_TRUE(w.mnuDisplayDefaults->isEnabled());
    EXPECT_EQ(w.txtRange1->text(), "4.00");
    EXPECT_EQ(w.txtRange2->text(), "108.00");
    EXPECT_EQ(w.txtVoltsOrMilliamps1->text(), "4.00");
    EXPECT_EQ(w.txtVoltsOrMilliamps2->text(), "20.00");
    EXPECT_EQ(w.txtVorIforNoEcho->text(), "20.50");
    EXPECT_EQ(w.txtFarSetPoint->text(), "108.00");
    EXPECT_EQ(w.txtHysteresis->text(), "5");
    // 250000 ticks × 400 ns = 0.1 s, so the defaults give 10 samples/s.
    EXPECT_EQ(w.txtSampleRate->text(), "10.00") << "250000 ticks of 400 ns";
    EXPECT_EQ(w.cboMidZone->currentIndex(), 0);
    EXPECT_TRUE(w.opLinearMode->isChecked());
    EXPECT_TRUE(w.Editor().InEditMode());
}
} // namespace
