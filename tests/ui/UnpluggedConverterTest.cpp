// Every menu entry and button that starts a bus job, fired with the bus converter pulled out
// (the simulator's "link unplug") before the window noticed: the command fails, says so, and the
// program keeps running with the bus free. An error escaping a job would end the program here.
#include "UnpluggedFixture.h"

namespace {
struct Entry {
    const char* name; // object name of the menu entry or button
    bool editing;     // offered in edit mode only
    // Talks to the sensor on the click itself; the others open a dialog, a file chooser or a
    // window first (closed or cancelled here), and must merely leave the program running.
    bool talks = true;
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.name;
}

class Unplugged : public UnpluggedFixture {
public:
    // The window polls ID tag 1 through the converter's link; then the converter goes, unseen.
    frmMain& OpenAndUnplug(bool editing) {
        frmMain& w = OpenWatched();
        if (editing) {
            TypeAndLeave(w.txtHysteresis, "10");
            EXPECT_TRUE(w.Editor().InEditMode());
        }
        Unplug();
        return w;
    }

    // Fires the entry or button as a user does; dialogs it opens are closed again.
    void Fire(frmMain& w, const char* name) {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(20);
        if (auto* action = w.findChild<QAction*>(QLatin1String(name))) {
            ASSERT_TRUE(action->isEnabled()) << name;
            action->trigger();
        } else {
            auto* button = w.findChild<QAbstractButton*>(QLatin1String(name));
            ASSERT_TRUE(button) << name;
            ASSERT_TRUE(button->isEnabled()) << name;
            button->click();
        }
    }
};

class UnpluggedConverter : public Unplugged, public ::testing::WithParamInterface<Entry> {};

TEST_P(UnpluggedConverter, TheCommandFailsTellsAndTheProgramKeepsRunning) {
    const Entry& entry = GetParam();
    frmMain& w = OpenAndUnplug(entry.editing);
    const QStringList before = Seen();
    ASSERT_NO_THROW(Fire(w, entry.name));
    // A job that waited for the bus, or a search the failure armed, has run too.
    ASSERT_TRUE(Idle());
    if (entry.talks)
        ExpectFailureSaid(NewlySeen(before, Seen()));
    ExpectBusBackAfterPlug();
}

INSTANTIATE_TEST_SUITE_P(
    EachBusCommand, UnpluggedConverter,
    ::testing::Values(Entry{"mnuAbsoluteTargetStrength", false}, Entry{"mnuResetError", false},
                      Entry{"cmdResetError", false}, Entry{"cmdManualTrigger", false},
                      Entry{"cmdEstablishComm", false}, Entry{"mnuSearchForSensors", false},
                      Entry{"mnuDisplayDefaults", false}, Entry{"cmdProgramSettings", true},
                      Entry{"cmdCancelEdit", true}, Entry{"mnuSaveSettings", false, false},
                      Entry{"mnuRecallSettings", false, false}, Entry{"mnuCalVorI", false, false},
                      Entry{"cmdChangeIDTag", false, false},
                      Entry{"mnutopShowAcousticData", false, false},
                      Entry{"mnuProgramFirmware", false},
                      // Gives the port up: nothing to fail once the converter is gone.
                      Entry{"mnuRemoveUSB", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The buttons inside the windows the main window opens, each fired with the converter gone once
// its window takes clicks.
class UnpluggedWindowButton : public UnpluggedFixture,
                              public ::testing::WithParamInterface<UnpluggedCase> {};

TEST_P(UnpluggedWindowButton, TheCommandFailsTellsAndTheProgramKeepsRunning) {
    OpenWatched({QStringLiteral("/CALTEMPERATURE")});
    ExpectFailureSaid(FireUnplugged(GetParam()));
    ExpectBusBackAfterPlug();
}

INSTANTIATE_TEST_SUITE_P(
    EachWindowButton, UnpluggedWindowButton,
    ::testing::Values(
        UnpluggedCase{{"mnuCalVorI", "cmdIncreaseVorI"}, {}, "cmdProceedWithCal"},
        UnpluggedCase{{"mnuCalVorI", "cmdDecreaseVorI"}, {}, "cmdProceedWithCal"},
        UnpluggedCase{{"mnuCalVorI", "cmdRestoreDefault"}, {}, "cmdProceedWithCal"},
        UnpluggedCase{{"mnuCalTemperature", "cmdIncTemperature2"}},
        UnpluggedCase{{"mnuCalTemperature", "cmdDecTemperature2"}},
        UnpluggedCase{{"mnuDispTempCal"}},
        UnpluggedCase{{"mnutopShowAcousticData", "cmdRefreshChart"}, {}, "EnterDisplay"},
        UnpluggedCase{{"mnutopShowAcousticData", "mnuSaveData"}, {}, "EnterDisplay", true},
        UnpluggedCase{{"mnutopShowAcousticData", "mnuSaveDataAsText"}, {}, "EnterDisplay", true},
        UnpluggedCase{{"mnutopShowAcousticData", "cmdClose"}, {}, "EnterDisplay"},
        UnpluggedCase{{"cmdChangeIDTag", "cmdOk"}}, UnpluggedCase{{"mnuCommPort", "cmdOk"}},
        UnpluggedCase{{"mnutopGettingStarted", "btnReady"}}),
    [](const auto& info) { return UnpluggedCaseName(info.param); });

TEST_F(Unplugged, AbsoluteTargetStrengthKeepsTheMarkOfWhatTheSensorHolds) {
    frmMain& w = OpenAndUnplug(false);
    QAction* entry = w.mnuAbsoluteTargetStrength;
    const bool held = entry->isChecked();
    ASSERT_EQ(held, sim->Eeprom(1)[106] == 1);
    entry->trigger();
    EXPECT_EQ(entry->isChecked(), held) << "nothing reached the sensor";
    EXPECT_EQ(sim->Eeprom(1)[106] == 1, held);
    EXPECT_TRUE(WaitForMessage("Lost communication with sensor, ID Tag 1"));
    EXPECT_FALSE(w.App().Bus().Busy());
}
} // namespace
