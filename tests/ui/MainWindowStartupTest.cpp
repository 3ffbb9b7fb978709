/*
 * Drives the main window through start-up against a simulated bus and the settings store. It
 * covers the defaults used when nothing is stored, reselecting the last shown sensor, a unit with
 * only a bootloader, a port that cannot be opened, the selections written on close, and a sensor
 * lost between being found and shown. Each test seeds the bus with StartBus and the stored range
 * with StoreRange before Open, because the window starts searching as it opens. Outcomes are read
 * back from the message list, the widgets and GetUserSelections.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace {
using MainWindowStartup = MainWindowFixture;

// With an empty store, the window opens port 1, searches 1 to 32, and shows inches and Celsius. It
// then finds the one sensor at tag 2 and sees its target.
TEST_F(MainWindowStartup, EmptySettingsStoreMeansPortOneFullRangeInchesCelsius) {
    StartBus(R"({"sensors": [{"id": 2, "code": 102, "firmware": 72, "target": "30 in"}]})");
    frmMain& w = Open();
    EXPECT_TRUE(w.App().Link().PortIsOpen());
    EXPECT_EQ(w.App().Link().PortNumber(), 1);
    EXPECT_TRUE(w.mnuIn->isChecked());
    EXPECT_FALSE(w.mnuCm->isChecked());
    EXPECT_TRUE(w.mnuCelsius->isChecked());
    ASSERT_TRUE(WaitForMessage("1 Sensor found", 15000)) << Messages().join('\n').toStdString();
    EXPECT_TRUE(Messages().first().startsWith("Searching for Sensors 1 to 32 on Port 1"));
    // one dot for every even ID tag probed
    EXPECT_EQ(Messages().first().count('.'), 16);
    ASSERT_TRUE(WaitUntil([&] { return w.lblTargetDetected->text() == "YES"; }));
    EXPECT_EQ(w.lblDistUnits->text(), "in.");
    EXPECT_EQ(w.lblTempUnits->text(), "°C");
    EXPECT_EQ(w.windowTitle(), "Kesta Ultrasonic Sensors");
}

TEST_F(MainWindowStartup, LastDisplayedSensorIsSelectedAgain) {
    StartBus(R"({"sensors": [{"id": 3, "code": 100, "firmware": 30},
                             {"id": 7, "code": 106, "firmware": 65}]})");
    // The stored range is 1 to 8 and names 7 as the last shown tag. Both sensors are in range, and
    // 7 must win over 3, which comes first.
    StoreRange(1, 8, 7);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() > 0; }));
    EXPECT_EQ(w.cboSensorID->count(), 2);
    EXPECT_EQ(w.cboSensorID->currentText(), "7");
    EXPECT_EQ(w.CurrentIDTag(), 7);
    EXPECT_EQ(w.SensorRecord().SensorCode, 106);
}

TEST_F(MainWindowStartup, WithoutTheLastSensorTheFirstIsShown) {
    StartBus(R"({"sensors": [{"id": 3, "code": 100, "firmware": 30}]})");
    // The stored range still names 7, but only tag 3 answers, so the window falls back to the
    // first sensor found.
    StoreRange(1, 8, 7);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() > 0; }));
    EXPECT_EQ(w.cboSensorID->currentText(), "3");
    EXPECT_EQ(w.lblFactoryDescription->text().left(9), "X-510/210");
}

TEST_F(MainWindowStartup, BootloaderOnlyUnitIsListedAndSelectingItShowsTheNotice) {
    StartBus("bootloader");
    StoreRange(1, 1);
    QString noticeTitle;
    // The notice is modal: answer it from the event loop as a user would.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            noticeTitle = modal->windowTitle();
            modal->close();
        }
    });
    // Every 20 ms, the timer closes whatever modal widget is active and records its title. This
    // lets Open return while the notice is up.
    closer.start(20);
    frmMain& w = Open();
    ASSERT_TRUE(WaitForMessage("Sensor with ID Tag 1 needs to be programmed with firmware."));
    ASSERT_TRUE(WaitUntil([&] { return !noticeTitle.isEmpty(); }));
    EXPECT_EQ(noticeTitle, "On-Line Sensor is Missing Firmware");
    EXPECT_EQ(w.cboSensorID->currentText(), "1");
    // The unit stays selected, but its status is not polled, and the firmware entry is offered.
    EXPECT_FALSE(w.tmrUpdateStatus->isActive()) << "a unit without firmware is not polled";
    EXPECT_TRUE(w.mnuProgramFirmware->isVisible());
}

TEST_F(MainWindowStartup, UnopenablePortIsReportedAndSearchSaysSo) {
    // Port 1 is mapped to a missing device. The report quotes the system's reason plus advice, and
    // the search still runs to an empty result with the establish button enabled.
    qputenv("KESTA_PORT_1", "/dev/nonexistent-kesta-port");
    frmMain& w = Open();
    EXPECT_TRUE(Messages().contains("Communications Port 1 cannot be opened."));
    EXPECT_TRUE(Messages().contains("The system says: /dev/nonexistent-kesta-port: no such device "
                                    "(is the converter plugged in?)."))
        << Messages().join('\n').toStdString();
    ASSERT_TRUE(WaitForMessage("A communication port is not open."));
    ASSERT_TRUE(WaitUntil([&] { return SearchDone(); }));
    EXPECT_TRUE(w.lblNoSensors->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdEstablishComm->isEnabled());
    EXPECT_EQ(w.cboSensorID->count(), 0);
}

TEST_F(MainWindowStartup, ClosingWritesTheSelections) {
    StartBus(R"({"sensors": [{"id": 2, "code": 102, "firmware": 72}]})");
    StoreRange(2, 2);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 2; }));
    w.mnuCm->trigger();
    w.mnuFahrenheit->trigger();
    w.close();
    // Closing and destroying the window lets its writes finish before the store is read.
    // Centimetres are stored as 0 and Fahrenheit as 1.
    window.reset();
    const UserSelections stored = GetUserSelections();
    EXPECT_EQ(stored.DistanceUnits, 0);
    EXPECT_EQ(stored.TemperatureUnits, 1);
    EXPECT_EQ(stored.LastDisplayedIDTag, 2);
    EXPECT_EQ(stored.StartSearchID, 2);
}
} // namespace

namespace {
TEST_F(MainWindowStartup, FailedSelectionIsLostCommunicationAndDebugMessagesSaySo) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72}]})");
    StoreRange(1, 2);
    // ID tag 2 is absent, so the search pauses before its retry and lets events run: that is
    // where sensor 1 falls silent, after it was found and before it is shown.
    bool injected = false;
    QTimer injector;
    // Fires every 1 ms but acts only once. It silences sensor 1 while a search is pending and the
    // first message already ends in a probe dot.
    QObject::connect(&injector, &QTimer::timeout, [&] {
        if (!injected && window && window->SearchPending() && window->lstMessages->count() > 0 &&
            window->lstMessages->item(0)->text().endsWith('.')) {
            sim->Control("fault 1 silent");
            injected = true;
        }
    });
    injector.start(1);
    // /DEBUGMESSAGES makes the loss raise a prompt offering to continue or to end the program.
    Open({"/DEBUGMESSAGES"});
    ASSERT_TRUE(WaitForMessage("Lost communication with sensor, ID Tag 1"));
    EXPECT_TRUE(injected);
    ASSERT_TRUE(prompter.WasAsked("DebugMessages Command Line Option triggers this message."));
    EXPECT_TRUE(prompter.asked.last().text.contains(
        "Click 'OK' to continue, Click 'Cancel' to end the program."));
    // With the fault cleared, the loss must lead to a second search line and a new found message.
    sim->Control("clear 1");
    // the lost sensor starts a fresh search, which finds it again
    ASSERT_TRUE(WaitUntil([&] {
        return Messages().count("1 Sensor found") >= 1 &&
               Messages().filter("Searching for Sensors").size() >= 2;
    }));
}
} // namespace
