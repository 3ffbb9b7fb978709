// View > Bus Monitor: the live traffic of the bus, as the link recorded it.
#include "ui/main/BusMonitor.h"
#include "EditFixture.h"
#include "base/TextFile.h"
#include "link/SerialTrafficLog.h"
#include "ui/main/BusMonitorModel.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {
// The frames in the simulated bus's trace: what it received ("in", the program's requests) and
// what it sent ("out", the sensors' answers), six bytes each.
QList<QByteArray> TraceFrames(const QString& traceFile, const QByteArray& direction) {
    QList<QByteArray> frames;
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return frames;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 8 || words[1] != direction)
            continue;
        QByteArray frame;
        for (int i = 2; i < 8; ++i)
            frame.append(static_cast<char>(words[i].toInt()));
        frames << frame;
    }
    return frames;
}

// The bytes of the monitor's lines of one direction, read back from their hex column.
QList<QByteArray> MonitorFrames(const BusMonitorModel& model, const QString& direction) {
    QList<QByteArray> frames;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, BusMonitorModel::ColDirection).data().toString() != direction)
            continue;
        frames << QByteArray::fromHex(
            model.index(row, BusMonitorModel::ColBytes).data().toString().toLatin1());
    }
    return frames;
}

class BusMonitorTest : public EditFixture {
public:
    // The window on a bus, its poll held so the traffic is the search's alone.
    frmMain& OpenQuiet(const QString& scenario, int last, const QStringList& arguments = {}) {
        StartBus(scenario, trace());
        StoreRange(1, last, 1);
        frmMain& w = Open(arguments);
        w.HoldStatusPoll(true);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(WaitUntil([&] { return SearchDone(); }));
        return w;
    }

    BusMonitor& ShowMonitor(frmMain& w) {
        QAction* entry = w.findChild<QAction*>("mnuBusMonitor");
        EXPECT_TRUE(entry);
        EXPECT_EQ(entry->text(), "&Bus Monitor");
        EXPECT_TRUE(w.findChild<QMenu*>("mnutopView")->actions().contains(entry));
        auto* monitor = w.findChild<BusMonitor*>();
        EXPECT_FALSE(monitor->isVisible()) << "closed until asked for";
        entry->trigger();
        EXPECT_TRUE(WaitUntil([&] { return monitor->isVisible(); }));
        return *monitor;
    }

    QString trace() const { return m_dir.filePath(QStringLiteral("bus-trace.txt")); }
    QString File(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

TEST_F(BusMonitorTest, TheSearchsLinesAreTheFramesOnTheBus) {
    frmMain& w = OpenQuiet(QStringLiteral("demo"), 5);
    BusMonitor& monitor = ShowMonitor(w);
    const BusMonitorModel& model = monitor.Model();
    // Opened after the search, it still shows all of it: the link kept the record.
    QList<QByteArray> sent;
    QList<QByteArray> answered;
    ASSERT_TRUE(WaitUntil([&] {
        sent = TraceFrames(trace(), "in");
        answered = TraceFrames(trace(), "out");
        return !sent.isEmpty() && MonitorFrames(model, "Out") == sent &&
               MonitorFrames(model, "In") == answered;
    })) << "monitor "
        << MonitorFrames(model, "Out").size() << " out, " << MonitorFrames(model, "In").size()
        << " in; bus " << sent.size() << " in, " << answered.size() << " out";
    // ID tags 1 to 5 each asked for their status at least; 4 and 5 are silent (one retry each).
    EXPECT_GE(sent.size(), 5 + 3);
    for (int row = 0; row < model.rowCount(); ++row) {
        const TrafficEntry& e = model.EntryAt(row);
        if (e.direction != TrafficEntry::Direction::Out || e.command != 3)
            continue;
        EXPECT_EQ(model.index(row, BusMonitorModel::ColCommand).data().toString(), "status (3)");
        EXPECT_EQ(model.index(row, BusMonitorModel::ColIDTag).data().toInt(), e.bytes[1]);
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
                        .match(model.index(row, BusMonitorModel::ColTime).data().toString())
                        .hasMatch());
    }
    // Each answer carries its response time; the silent ID tags show as notes without one.
    int answers = 0;
    int silences = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString ms = model.index(row, BusMonitorModel::ColResponseMs).data().toString();
        const QString dir = model.index(row, BusMonitorModel::ColDirection).data().toString();
        if (dir == "In") {
            ++answers;
            EXPECT_FALSE(ms.isEmpty());
        } else if (model.index(row, BusMonitorModel::ColMark).data().toString() == "no answer") {
            ++silences;
            EXPECT_TRUE(ms.isEmpty());
        }
    }
    EXPECT_EQ(answers, answered.size());
    EXPECT_EQ(silences, 4) << "ID tags 4 and 5, each tried twice";
}

TEST_F(BusMonitorTest, ABadChecksumIsMarkedAndTheSavedFileIsTheTrafficLog) {
    frmMain& w = OpenQuiet(QStringLiteral(R"({"sensors": [
                     {"id": 1, "code": 102, "firmware": 72, "target": "40 in"},
                     {"id": 2, "code": 102, "firmware": 72, "target": "40 in",
                      "faults": [{"kind": "checksum"}]}]})"),
                           2, {"/MonitorSerialComm"});
    BusMonitor& monitor = ShowMonitor(w);
    const BusMonitorModel& model = monitor.Model();
    ASSERT_TRUE(
        WaitUntil([&] { return MonitorFrames(model, "Out") == TraceFrames(trace(), "in"); }));

    monitor.spnMonitorIDTag->setValue(2);
    ASSERT_GT(model.rowCount(), 0);
    int marked = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const TrafficEntry& e = model.EntryAt(row);
        EXPECT_EQ(model.index(row, BusMonitorModel::ColIDTag).data().toInt(), 2);
        const QString mark = model.index(row, BusMonitorModel::ColMark).data().toString();
        if (e.direction == TrafficEntry::Direction::In) {
            EXPECT_EQ(mark, "bad checksum");
            EXPECT_TRUE(
                model.index(row, BusMonitorModel::ColMark).data(Qt::ForegroundRole).isValid());
            ++marked;
        } else {
            EXPECT_TRUE(mark.isEmpty());
        }
    }
    EXPECT_EQ(marked, 2) << "the status request and its retry";
    // Sensor 1's good answers are not marked.
    monitor.spnMonitorIDTag->setValue(1);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_TRUE(model.index(row, BusMonitorModel::ColMark).data().toString().isEmpty());

    // Saved, every line as the traffic log has it: the same lines in the same order.
    monitor.spnMonitorIDTag->setValue(BusMonitorModel::kAllIDTags);
    const QString saved = File(QStringLiteral("traffic.txt"));
    prompter.fileNames << saved;
    monitor.cmdMonitorSave->click();
    const QStringList file = TextFile::ReadLines(saved);
    ASSERT_GE(file.size(), 3);
    EXPECT_EQ(file[0], saved);
    EXPECT_EQ(file[2], "Note: 'IN' and 'OUT' are relative to the computer.");
    const QStringList traffic = file.mid(3);
    EXPECT_TRUE(traffic.contains("BAD CHECKSUM"));
    QStringList log = TextFile::ReadLines(SerialTrafficLog::FilePath()).mid(3);
    // The window's own notes ("Start Up Timer Enabled ...") are the log's, not the link's.
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const QString& l) { return l.startsWith("Start Up Timer"); }),
              log.end());
    EXPECT_EQ(traffic, log);
    EXPECT_TRUE(Messages().contains(QStringLiteral("Bus traffic saved to %1 (%2 lines)")
                                        .arg(QDir::toNativeSeparators(saved))
                                        .arg(traffic.size())));
}

TEST_F(BusMonitorTest, PauseHoldsTheLinesAndResumingCatchesUp) {
    StartBus(QStringLiteral("demo"));
    StoreRange(1, 1, 1);
    frmMain& w = Open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }));
    BusMonitor& monitor = ShowMonitor(w);
    const BusMonitorModel& model = monitor.Model();
    monitor.cmdMonitorPause->click();
    ASSERT_TRUE(monitor.cmdMonitorPause->isChecked());
    const int held = model.rowCount();
    // The poll goes on: several status exchanges while paused.
    sim->ResetCounters();
    ASSERT_TRUE(WaitUntil([&] { return sim->FramesReceived(3) >= 4; }));
    EXPECT_EQ(model.rowCount(), held);

    monitor.cmdMonitorPause->click();
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() >= held + 8; }));
    // Nothing between is missing: the lines go on from where the pause held them.
    for (int row = 1; row < model.rowCount(); ++row)
        EXPECT_EQ(model.EntryAt(row).sequence, model.EntryAt(row - 1).sequence + 1);
}
} // namespace
