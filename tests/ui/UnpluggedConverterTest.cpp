// Every menu entry and button that starts a bus job, fired with the bus converter pulled out
// (the simulator's "link unplug") before the window noticed: the command fails, says so, and the
// program keeps running with the bus free. An error escaping a job would end the program here.
#include "EditFixture.h"

#include <QAbstractButton>
#include <QAction>

namespace {
const QString kScenario =
    QStringLiteral(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in"}]})");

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

class Unplugged : public EditFixture {
public:
    // The window polls ID tag 1 through the converter's link; then the converter goes, unseen:
    // the watch that would notice is stopped, and so is the poll.
    frmMain& OpenAndUnplug(bool editing) {
        viaLink = true;
        // The sensors' spacing: at 1 ms a command that wants no answer can be out before the
        // pulled converter's hang-up reaches the port, and nothing would be left to report.
        TestEnvironment::SetFrameSpacingMs(SensorCommunication::kFrameSpacingMs);
        frmMain& w = OpenOn(kScenario);
        if (editing) {
            TypeAndLeave(w.txtHysteresis, "10");
            EXPECT_TRUE(w.Editor().InEditMode());
        }
        auto* watch = w.findChild<QTimer*>(QStringLiteral("tmrConverterWatch"));
        EXPECT_TRUE(watch);
        if (watch)
            watch->stop();
        w.HoldStatusPoll(true);
        sim->Control("link unplug");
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
    const int before = Messages().size();
    ASSERT_NO_THROW(Fire(w, entry.name));
    // A job that waited for the bus, or a search the failure armed, has run too.
    ASSERT_TRUE(WaitUntil([&] {
        return !w.App().Bus().Busy() && w.App().Bus().Waiting().isEmpty() &&
               !w.tmrStartUp->isActive();
    }));
    if (entry.talks)
        EXPECT_GT(Messages().size(), before) << "the user sees what became of the command";
    // Still running, and the bus takes the next command.
    bool ran = false;
    w.RunBusJob(&w, QStringLiteral("next"), [&] { ran = true; });
    EXPECT_TRUE(ran);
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
                      Entry{"mnutopShowAcousticData", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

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
