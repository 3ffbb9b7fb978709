/*
 * Checks how the main window shows what the polled sensor reports: distance in each unit, the
 * output of a current model in linear and switch mode, error bits and their reset, and a lost
 * sensor with and without /NOTIMEOUT. It also covers the absolute target strength entry and the
 * help entries. Each sensor is described as JSON for the simulator, with optional eeprom
 * overrides, and sim->Control changes targets and faults while the window polls. MessageList is
 * also tested on its own, away from the window.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

namespace {
using MainWindowStatus = MainWindowFixture;

// Waits for a poll after the current one, so labels reflect what the bus says now.
void WaitForFreshPoll(MainWindowFixture& f, frmMain& w, const QString& marker) {
    // The marker must differ from anything a poll writes. The label changing back then proves a
    // poll finished after this call. An ASSERT here returns only from the helper.
    w.lblTargStren->setText(marker);
    ASSERT_TRUE(f.WaitUntil([&] { return w.lblTargStren->text() != marker; }));
}

TEST_F(MainWindowStatus, DistanceInEveryUnit) {
    // 10 inches is 1280 counts; Range1 is 640 counts, 5 inches.
    StartBus(R"({"sensors": [{"id": 1, "code": 100, "firmware": 30, "target": "10 in",
                  "eeprom": {"73": 128, "74": 2}}]})");
    StoreRange(1, 1);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return w.lblTargetDetected->text() == "YES"; }));
    struct Row {
        QAction* entry;
        const char* number;
        const char* unit;
    };
    // Each unit is picked in turn, then a fresh poll is awaited, so the label comes from a poll in
    // the new unit. For example, 10 in is 25.40 cm, 0.833 ft and 0.2540 m.
    for (const Row& r : {Row{w.mnuCm, "25.40", "cm"}, Row{w.mnuIn, "10.00", "in."},
                         Row{w.mnuFt, "0.833", "ft."}, Row{w.mnuM, "0.2540", "m"}}) {
        r.entry->trigger();
        WaitForFreshPoll(*this, w, "-");
        EXPECT_EQ(w.lblAvgDist->text(), r.number) << r.unit;
        EXPECT_EQ(w.lblDistUnits->text(), r.unit);
        EXPECT_TRUE(r.entry->isChecked());
    }
    // After the loop metres are selected, so inches must no longer be checked.
    EXPECT_FALSE(w.mnuIn->isChecked());
    // the parameter boxes follow the unit too
    EXPECT_EQ(w.txtRange1->text(), "0.1270");
}

TEST_F(MainWindowStatus, LinearOutputOfACurrentModel) {
    // 100 in -> 4 mA, 20 in -> 20 mA; the target at 15 in lies beyond distance 2.
    StartBus(R"({"sensors": [{"id": 1, "code": 146, "firmware": 65, "target": "15 in",
                  "eeprom": {"73": 0, "74": 50, "75": 0, "76": 10, "77": 160, "78": 15,
                             "79": 32, "80": 78, "85": 0}}]})");
    StoreRange(1, 1);
    frmMain& w = Open();
    // With the target at 15 in, beyond the 20 in end, the output must reach the 20.00 mA end.
    ASSERT_TRUE(WaitUntil([&] { return w.lblOutputValue->text() == "20.00"; }))
        << w.lblOutputValue->text().toStdString();
    EXPECT_TRUE(w.opLinearMode->isChecked());
    EXPECT_EQ(w.lblOutputUnits->text(), "mA");
    sim->Control("target 1 105in");
    // Moving the target to 105 in, beyond the 100 in end, drives the output to 4.00 mA.
    ASSERT_TRUE(WaitUntil([&] { return w.lblOutputValue->text() == "4.00"; }));
    sim->Control("target 1 none");
    ASSERT_TRUE(WaitUntil([&] { return w.lblAvgDist->text() == "No Echo"; }));
    // With no echo, the output shows the value set for that case in its box.
    EXPECT_EQ(w.lblOutputValue->text(), w.txtVorIforNoEcho->text());
    EXPECT_EQ(w.lblTargetDetected->text(), "NO");
}

TEST_F(MainWindowStatus, SwitchOutputOfACurrentModel) {
    // every zone switches the output on
    StartBus(R"({"sensors": [{"id": 1, "code": 146, "firmware": 65, "target": "40 in",
                  "eeprom": {"85": 1, "88": 23, "90": 0}}]})");
    StoreRange(1, 1);
    frmMain& w = Open();
    // A target in range switches the output to 20. After no echo and a fresh poll, it must show
    // 10.
    ASSERT_TRUE(WaitUntil([&] { return w.lblOutputValue->text() == "20"; }))
        << w.lblOutputValue->text().toStdString();
    EXPECT_TRUE(w.opSwitchMode->isChecked());
    sim->Control("target 1 none");
    ASSERT_TRUE(WaitUntil([&] { return w.lblAvgDist->text() == "No Echo"; }));
    WaitForFreshPoll(*this, w, "-");
    EXPECT_EQ(w.lblOutputValue->text(), "10");
}

TEST_F(MainWindowStatus, ErrorBitsTickTheirBoxes) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in",
                  "eeprom": {"104": 5}}]})");
    StoreRange(1, 1);
    frmMain& w = Open();
    // The error frame appears once a poll reports the bits, and exactly the two matching boxes are
    // ticked.
    ASSERT_TRUE(WaitUntil([&] { return w.fraErrors->isVisibleTo(&w); }));
    EXPECT_TRUE(w.chkEEReplacementErr->isChecked());
    EXPECT_FALSE(w.chkBrownOutErr->isChecked());
    EXPECT_TRUE(w.chkTemperatureErr->isChecked());
    EXPECT_FALSE(w.chkPeakDetector->isChecked());
    w.cmdResetError->click();
    ASSERT_TRUE(WaitUntil([&] { return !w.fraErrors->isVisibleTo(&w); }));
    // Reset must hide the frame and zero the simulator's copy of that cell.
    EXPECT_EQ(sim->Eeprom(1)[104], 0);
}

TEST_F(MainWindowStatus, UnpluggedSensorIsLostAndANewSearchRuns) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in"}]})");
    StoreRange(1, 1);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return w.lblTargetDetected->text() == "YES"; }));
    // Unplugging leads to a loss message and then a new search over the same 1 to 1. That search
    // finds nothing, so there are two search lines, polling stops and the no-sensors label shows.
    sim->Control("unplug 1");
    ASSERT_TRUE(WaitForMessage("Lost communication to sensor"));
    ASSERT_TRUE(WaitForMessage("0 Sensor found"));
    EXPECT_EQ(Messages().filter("Searching for Sensors 1 to 1").size(), 2);
    EXPECT_FALSE(w.tmrUpdateStatus->isActive());
    EXPECT_TRUE(w.lblNoSensors->isVisibleTo(&w));
}

TEST_F(MainWindowStatus, NoTimeoutWaitsForTheSensorToComeBack) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in"}]})");
    StoreRange(1, 1);
    frmMain& w = Open({"/NOTIMEOUT"});
    ASSERT_TRUE(WaitUntil([&] { return w.lblTargetDetected->text() == "YES"; }));
    // The window keeps retrying inside its poll, so the sensor comes back from an event, as
    // it would when the user plugs it in while the window waits.
    QTimer::singleShot(1500, [&] { sim->Control("plug 1"); });
    sim->Control("unplug 1");
    ASSERT_TRUE(WaitForMessage("Communication to sensor re-established"));
    // The retry recovers the sensor without a new search and with a single loss line.
    EXPECT_EQ(Messages().filter("Searching for Sensors").size(), 1) << "no new search";
    EXPECT_EQ(Messages().count("Lost communication to sensor"), 1);
}

TEST(MessageList, RepeatsAreShownOnceAndTheListStartsAfreshPast1001) {
    MessageList list;
    // Message1 returns the row it used. Repeating the last line returns that row and adds nothing,
    // but a repeat after another line is added: a, a, b, a gives rows 0, 0, 1, 2.
    EXPECT_EQ(list.Message1("a"), 0);
    EXPECT_EQ(list.Message1("a"), 0);
    EXPECT_EQ(list.Message1("b"), 1);
    EXPECT_EQ(list.Message1("a"), 2);
    EXPECT_EQ(list.count(), 3);
    list.clear();
    for (int i = 0; i <= 1001; ++i)
        list.Message1(QString::number(i));
    EXPECT_EQ(list.count(), 1002);
    EXPECT_EQ(list.Message1("next"), 0) << "the line after index 1001 empties the list";
    EXPECT_EQ(list.count(), 1);
    const int line = list.Message1("Searching for Sensors 1 to 32 on Port 1");
    // AppendToLine extends the given row in place, as the search does with its probe dots.
    list.AppendToLine(line, "..");
    EXPECT_EQ(list.item(line)->text(), "Searching for Sensors 1 to 32 on Port 1..");
}
} // namespace

namespace {
TEST_F(MainWindowStatus, AbsoluteTargetStrengthIsWrittenAndTheSensorRestarted) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in",
                  "eeprom": {"106": 0}}]})");
    StoreRange(1, 1);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return w.lblTargetDetected->text() == "YES"; }));
    EXPECT_FALSE(w.mnuAbsoluteTargetStrength->isChecked());
    // Zeroing the counters makes the count of frame 119 start after the search, so exactly one is
    // sent by the toggle.
    sim->ResetCounters();
    w.mnuAbsoluteTargetStrength->trigger();
    EXPECT_TRUE(w.mnuAbsoluteTargetStrength->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return sim->Eeprom(1)[106] == 1; }));
    EXPECT_EQ(sim->FramesReceived(119), 1);
    w.mnuAbsoluteTargetStrength->trigger();
    ASSERT_TRUE(WaitUntil([&] { return sim->Eeprom(1)[106] == 0; }));
}

TEST_F(MainWindowStatus, HelpEntriesSayTheVersion) {
    // The unopenable port keeps the bus out of the test. Only the version prompt and the help
    // window are checked.
    qputenv("KESTA_PORT_1", "/dev/nonexistent-kesta-port");
    frmMain& w = Open();
    w.mnuHelpKestaVer->trigger();
    ASSERT_FALSE(prompter.asked.isEmpty());
    EXPECT_EQ(prompter.asked.last().title, "RQ40A or RT-20 Series Software Version");
    EXPECT_EQ(prompter.asked.last().text, "The Software Version is 2.05");
    // The manual ships with the program and opens in its own window (HelpWindowTest).
    const int asked = prompter.asked.size();
    w.mnuHelpSystem->trigger();
    // Opening the manual adds no prompt and creates a child named frmHelp.
    EXPECT_EQ(prompter.asked.size(), asked);
    EXPECT_NE(w.findChild<QWidget*>("frmHelp"), nullptr);
}
} // namespace
