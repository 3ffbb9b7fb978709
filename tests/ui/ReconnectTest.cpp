// Reconnecting by itself: the bus converter pulled out and plugged in again while the window
// polls (the simulator's "link unplug" / "link plug": its device and the link that names it go,
// and come back as a new device under the same name).
#include "EditFixture.h"
#include "core/UserSelections.h"
#include "ui/main/AutoReconnect.h"

#include <QAction>
#include <QPushButton>

namespace {
const QString kScenario =
    QStringLiteral(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in"},
                                   {"id": 2, "code": 101, "firmware": 52, "target": "30 in"}]})");

class Reconnect : public EditFixture {
public:
    // The window on port 1 = the converter's link, polling ID tag 2.
    frmMain& OpenPolling(const QStringList& arguments = {}) {
        viaLink = true;
        StartBus(kScenario);
        StoreRange(1, 2, 2);
        frmMain& w = Open(arguments);
        EXPECT_TRUE(WaitUntil([&] {
            return SearchDone() && w.CurrentIDTag() == 2 && w.tmrUpdateStatus->isActive();
        }));
        return w;
    }

    // Status requests reach the simulated bus again, one after the other.
    bool Polls(int idTag) {
        sim->ResetCounters();
        return WaitUntil([&] { return sim->FramesReceived(3) >= 3; }) &&
               window->CurrentIDTag() == idTag && window->tmrUpdateStatus->isActive();
    }

    int IndexOf(const QString& line) const { return Messages().indexOf(line); }
    // The last search's line (its progress dots follow the text).
    int LastSearch() const {
        const QStringList m = Messages();
        for (int i = static_cast<int>(m.size()) - 1; i >= 0; --i)
            if (m[i].startsWith(QLatin1String("Searching for Sensors 1 to 2 on Port 1")))
                return i;
        return -1;
    }
    std::string All() const { return Messages().join('\n').toStdString(); }
};

const QString kGoneWaiting = QStringLiteral(
    "The converter of port 1 is gone, and with it the sensor with ID Tag 2; waiting for it to "
    "come back.");
const QString kBackSearching = QStringLiteral("Port 1 is back; searching.");
const QString kFoundAgain = QStringLiteral("Sensor with ID Tag 2 found again.");

TEST_F(Reconnect, PollingResumesByItselfWhenTheConverterComesBack) {
    frmMain& w = OpenPolling();
    ASSERT_TRUE(ReconnectAutomatically()) << "on unless turned off";
    EXPECT_TRUE(w.findChild<QAction*>("mnuReconnect")->isChecked());

    sim->Control("link unplug");
    ASSERT_TRUE(WaitForMessage(kGoneWaiting));
    EXPECT_FALSE(w.tmrUpdateStatus->isActive());
    EXPECT_EQ(w.SensorsOnLine(), 0);
    EXPECT_FALSE(w.App().Link().PortIsOpen()) << "the dead handle is let go";

    sim->Control("link plug");
    ASSERT_TRUE(WaitForMessage(kFoundAgain));
    ASSERT_TRUE(Polls(2));
    const int gone = IndexOf(kGoneWaiting);
    const int back = IndexOf(kBackSearching);
    const int search = LastSearch();
    EXPECT_LT(gone, back);
    EXPECT_LT(back, search);
    EXPECT_LT(search, IndexOf(kFoundAgain));
    EXPECT_EQ(w.SensorsOnLine(), 2);
}

TEST_F(Reconnect, WithThePollHeldTheWatchSeesTheConverterGoAndComeBack) {
    frmMain& w = OpenPolling();
    w.HoldStatusPoll(true); // as a window that drives the bus itself does
    ASSERT_FALSE(w.tmrUpdateStatus->isActive());
    sim->Control("link unplug");
    ASSERT_TRUE(WaitForMessage(kGoneWaiting));
    EXPECT_FALSE(Messages().contains("Lost communication to sensor")) << "no poll noticed it";
    EXPECT_EQ(w.SensorsOnLine(), 0);
    sim->Control("link plug");
    ASSERT_TRUE(WaitForMessage(kFoundAgain)) << All();
    EXPECT_EQ(w.CurrentIDTag(), 2);
    w.HoldStatusPoll(false);
    EXPECT_TRUE(Polls(2));
}

TEST_F(Reconnect, TurnedOffItSaysTheConverterIsBackAndWaitsForTheUser) {
    frmMain& w = OpenPolling();
    QAction* entry = w.findChild<QAction*>("mnuReconnect");
    ASSERT_TRUE(entry);
    entry->trigger();
    EXPECT_FALSE(entry->isChecked());
    EXPECT_FALSE(ReconnectAutomatically()) << "the choice is kept";

    sim->Control("link unplug");
    ASSERT_TRUE(WaitForMessage("The converter of port 1 is gone, and with it the sensor with ID "
                               "Tag 2. Plug it in again and click Establish Communication."));
    sim->Control("link plug");
    ASSERT_TRUE(
        WaitForMessage("Port 1 is back. Click Establish Communication to search for sensors."));
    sim->ResetCounters();
    // Two more looks of the watch: still nothing goes out on the bus.
    WaitUntil([] { return false; }, 2 * AutoReconnect::kWatchIntervalMs + 200);
    EXPECT_EQ(sim->FramesReceived(), 0);
    EXPECT_FALSE(Messages().contains(kBackSearching));
    EXPECT_FALSE(w.tmrUpdateStatus->isActive());

    ASSERT_TRUE(w.cmdEstablishComm->isVisibleTo(&w)) << All();
    w.cmdEstablishComm->click();
    ASSERT_TRUE(WaitForMessage(kFoundAgain));
    EXPECT_TRUE(Polls(2));
}

TEST_F(Reconnect, TheChoiceIsReadAtStart) {
    SetReconnectAutomatically(false);
    viaLink = true;
    StartBus(kScenario);
    frmMain& w = Open();
    EXPECT_FALSE(w.findChild<QAction*>("mnuReconnect")->isChecked());
}

TEST_F(Reconnect, AClickDuringTheReconnectWaitsForIt) {
    frmMain& w = OpenPolling();
    sim->Control("link unplug");
    ASSERT_TRUE(WaitForMessage(kGoneWaiting));

    // Inside the reconnect's job (its port set-up lets events run) clicks and timers arrive;
    // each must wait for the job (or, the poll, try again later) instead of running inside it.
    BusGuard& bus = w.App().Bus();
    QString jobAtClick;
    QString jobAfterClick;
    QStringList waitingAfterClick;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (bus.CurrentJob() != "reconnect")
            return;
        watch.stop();
        jobAtClick = bus.CurrentJob();
        w.cmdEstablishComm->click();
        w.mnuSearchForSensors->trigger();
        // and the timers: the poll's and the start-up timer any lost sensor arms
        w.tmrUpdateStatus->start(0);
        w.tmrStartUp->start(0);
        jobAfterClick = bus.CurrentJob();
        waitingAfterClick = bus.Waiting();
    });
    // Nested jobs never happen: every start of a job follows the end of the one before.
    int depth = 0;
    int deepest = 0;
    QObject::connect(&bus, &BusGuard::busyChanged, [&](bool busy) {
        depth += busy ? 1 : -1;
        deepest = std::max(deepest, depth);
    });
    watch.start();
    sim->Control("link plug");
    ASSERT_TRUE(WaitForMessage(kFoundAgain));
    ASSERT_EQ(jobAtClick, "reconnect") << "the click came inside the reconnect";
    EXPECT_EQ(jobAfterClick, "reconnect");
    EXPECT_TRUE(waitingAfterClick.contains("establish communication"));
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(Polls(2));
}

TEST_F(Reconnect, EditsAreKeptAndTheConverterIsTakenBackWithoutASearch) {
    viaLink = true;
    StartBus(kScenario);
    StoreRange(1, 1, 1);
    frmMain& w = Open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }));
    TypeAndLeave(w.txtUserDescription, "tank 7");
    ASSERT_TRUE(w.Editor().InEditMode());
    const int searches = static_cast<int>(Messages().filter("Searching for Sensors").size());

    // No poll runs in edit mode: the watch itself sees the converter go.
    sim->Control("link unplug");
    ASSERT_TRUE(WaitForMessage("The converter of port 1 is gone, and with it the sensor with ID "
                               "Tag 1; waiting for it to come back."));
    sim->Control("link plug");
    ASSERT_TRUE(
        WaitForMessage("Port 1 is back and open again; the edits wait for Program or Cancel."));
    EXPECT_EQ(Messages().filter("Searching for Sensors").size(), searches);
    EXPECT_TRUE(w.Editor().InEditMode());
    EXPECT_EQ(w.txtUserDescription->text(), "tank 7");

    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete", 20000));
    const auto eeprom = sim->Eeprom(1);
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(eeprom.data()), 256).contains("tank 7"));
}

TEST_F(Reconnect, APollWithoutTimeOutReopensThePortItself) {
    OpenPolling({"/NOTIMEOUT"});
    // The poll holds the bus while it retries; the converter comes back from an event inside.
    QTimer::singleShot(1500, [&] { sim->Control("link plug"); });
    sim->Control("link unplug");
    ASSERT_TRUE(WaitForMessage("Communication to sensor re-established")) << All();
    EXPECT_EQ(Messages().filter("Searching for Sensors").size(), 1) << "no new search";
    EXPECT_EQ(Messages().count("Lost communication to sensor"), 1);
    EXPECT_TRUE(Polls(2));
}
} // namespace
