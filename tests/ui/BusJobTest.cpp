// One bus job at a time: a timer, a click or a lost sensor that comes up while a job waits (the
// restart after programming, an error reset, the poll's retry pause) never starts a second job
// inside it.
#include "EditFixture.h"

#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
struct Frame {
    int id;
    int command;
};

// The frames the simulated bus received, in order, from its trace ("HH:mm:ss.zzz in  170 1 3 …").
QList<Frame> FramesIn(const QString& traceFile) {
    QList<Frame> frames;
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return frames;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 8 && words[1] == "in" && words[2] == "170")
            frames.append({words[3].toInt(), words[4].toInt()});
    }
    return frames;
}

// How many frames in a row after the first restart (command 119) went to idTag before the first
// frame to any other sensor.
int FramesToSensorAfterRestart(const QList<Frame>& frames, int idTag) {
    int i = 0;
    while (i < frames.size() && frames[i].command != 119)
        ++i;
    int run = 0;
    for (++i; i < frames.size() && frames[i].id == idTag; ++i)
        ++run;
    return run;
}

class BusJobs : public EditFixture {
public:
    // Two current-output sensors; the second has its own description, so a read-back that went
    // to it would not match what was written to the first.
    frmMain& OpenOnTwoSensors() {
        StartBus(QStringLiteral(R"({"sensors": [
                   {"id": 1, "code": 146, "firmware": 65, "target": "40 in"},
                   {"id": 2, "code": 146, "firmware": 65, "target": "60 in",
                    "eeprom": {"41": 66, "42": 66, "90": 33}}]})"),
                 trace());
        StoreRange(1, 2, 1);
        frmMain& w = Open();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(WaitUntil([&] {
            return SearchDone() && w.CurrentIDTag() == 1 && w.tmrUpdateStatus->isActive();
        }));
        return w;
    }

    QString trace() const { return m_dir.filePath(QStringLiteral("bus-trace.txt")); }

    int SearchesAfter(const QString& line) const {
        const QStringList m = Messages();
        const int from = m.lastIndexOf(line);
        int n = 0;
        for (int i = from + 1; from >= 0 && i < m.size(); ++i)
            n += m[i].startsWith(QLatin1String("Searching for Sensors")) ? 1 : 0;
        return n;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(BusJobs, ASearchAskedForDuringTheProgrammingRestartWaitsUntilTheProgrammingHasEnded) {
    frmMain& w = OpenOnTwoSensors();
    const auto otherBefore = sim->Eeprom(2);
    TypeAndLeave(w.txtUserDescription, "Tank 9");
    ASSERT_TRUE(w.Editor().InEditMode());
    bool greyedDuringRestart = false;
    sim->ResetCounters();
    WhenBusSees(119, [&] {
        // The user's menu entry, the start-up timer any lost sensor arms, and the poll's timer.
        greyedDuringRestart = !w.findChild<QMenu*>("mnutopTools")->isEnabled() &&
                              !w.cmdChangeIDTag->isEnabled() && !w.cboSensorID->isEnabled();
        w.mnuSearchForSensors->trigger();
        w.tmrStartUp->start(0);
        w.tmrUpdateStatus->start(0);
    });
    w.cmdProgramSettings->click();
    ASSERT_TRUE(Fired()) << "the restart pause let the timers in";
    EXPECT_TRUE(greyedDuringRestart) << "the controls that start bus jobs are greyed meanwhile";

    const QStringList m = Messages();
    ASSERT_TRUE(m.contains("Programming complete")) << m.join("\n").toStdString();
    EXPECT_TRUE(m.filter("did not take").isEmpty()) << m.join("\n").toStdString();
    EXPECT_EQ(SearchesAfter("Programming complete"), 0) << "no search inside the programming";
    ASSERT_TRUE(WaitUntil([&] {
        return SearchesAfter("Programming complete") == 1 && SearchDone();
    })) << "the search asked for runs afterwards";
    ASSERT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); }));

    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sim->Eeprom(1).data() + 41), 6), "Tank 9");
    EXPECT_EQ(sim->Eeprom(2), otherBefore) << "the other sensor is untouched";
    EXPECT_GT(FramesToSensorAfterRestart(FramesIn(trace()), 1), 60)
        << "the whole read-back went to the programmed sensor before the search began";
    EXPECT_TRUE(w.cmdChangeIDTag->isEnabled());
    EXPECT_TRUE(w.cboSensorID->isEnabled());
    EXPECT_TRUE(w.mnuSaveSettings->isEnabled());
}

TEST_F(BusJobs, TheStartUpTimerFiringInsideTheRestartOfAnErrorResetWaitsForTheReset) {
    frmMain& w = OpenOnTwoSensors();
    sim->SetEepromByte(1, 104, 5);
    sim->ResetCounters();
    WhenBusSees(119, [&] { w.tmrStartUp->start(0); });
    w.cmdResetError->click();
    ASSERT_TRUE(Fired());
    EXPECT_EQ(sim->Eeprom(1)[104], 0);
    EXPECT_GT(FramesToSensorAfterRestart(FramesIn(trace()), 1), 60)
        << "the reset read the sensor again before the search began";
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }));
    EXPECT_EQ(w.CurrentIDTag(), 1);
}

TEST_F(BusJobs, ALostCommunicationSearchArisingInsideThePollsRetryPauseWaitsForThePoll) {
    frmMain& w = OpenOnTwoSensors();
    sim->Control("fault 1 drop 100%");
    sim->ResetCounters();
    // The first attempt and the link's own retry have gone unanswered: the poll now pauses
    // 100 ms with window events running before its second attempt.
    bool askedInsidePause = false;
    QTimer inside;
    inside.setInterval(1);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (!askedInsidePause && sim->FramesReceived(3) >= 2) {
            askedInsidePause = true;
            w.tmrStartUp->start(0);
        }
    });
    inside.start();
    ASSERT_TRUE(WaitForMessage("Lost communication to sensor"));
    ASSERT_TRUE(askedInsidePause);
    ASSERT_TRUE(WaitUntil(
        [&] { return SearchesAfter("Lost communication to sensor") >= 1 && SearchDone(); }));
    inside.stop();
    const QStringList m = Messages();
    const int lost = m.lastIndexOf("Lost communication to sensor");
    EXPECT_GT(m.indexOf(QRegularExpression("^Searching for Sensors.*"), lost), lost)
        << m.join("\n").toStdString();
    QTest::qWait(300);
    EXPECT_EQ(SearchesAfter("Lost communication to sensor"), 1)
        << "one search answers both requests";
    EXPECT_EQ(w.CurrentIDTag(), 2) << "the sensor that still answers is shown";
}

TEST_F(BusJobs, ClosingTheWindowDuringProgrammingLetsTheProgrammingFinishFirst) {
    frmMain& w = OpenOnTwoSensors();
    TypeAndLeave(w.txtUserDescription, "Tank 4");
    sim->ResetCounters();
    WhenBusSees(119, [&] { w.close(); });
    w.cmdProgramSettings->click();
    ASSERT_TRUE(Fired());
    EXPECT_TRUE(Messages().contains("Programming complete")) << Messages().join("\n").toStdString();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sim->Eeprom(1).data() + 41), 6), "Tank 4");
    EXPECT_TRUE(WaitUntil([&] { return !w.isVisible(); })) << "then the window closes";
}
} // namespace
