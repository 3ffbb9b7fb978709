// The command-line tool beside the window: the same settings files, the same port.
#include "CliFixture.h"
#include "ui/MainWindowFixture.h"

#include "base/Prompter.h"
#include "core/ReadingLog.h"
#include "ui/main/MessageList.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {
using CliBesideWindow = CliFixture;

// The window tests' wait, with a 15-second limit.
bool WaitUntil(const std::function<bool()>& pred) {
    return MainWindowFixture::WaitUntil(pred, 15000);
}

// The window's message list, in the order it shows it.
QStringList Messages(const frmMain& w) {
    QStringList out;
    for (int i = 0; i < w.lstMessages->count(); ++i)
        out << w.lstMessages->item(i)->text();
    return out;
}

// Sensor 1 set far from the factory values; 2 and 3 the same model as delivered.
const char* kThreeAlike = R"({"sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "30 in",
     "eeprom": {"73": 0, "74": 40, "75": 0, "76": 8, "77": 208, "78": 7, "79": 136, "80": 19,
                "81": 0, "82": 12, "83": 0, "84": 30, "85": 1, "86": 244, "87": 1, "88": 19,
                "90": 12, "91": 3, "92": 1, "93": 7, "94": 0, "95": 1, "96": 120,
                "98": 0, "99": 35, "41": 84, "42": 97, "43": 110, "44": 107, "45": 32, "46": 51,
                "30": 6, "31": 5, "32": 4, "33": 3, "120": 2, "122": 1}},
    {"id": 2, "code": 102, "firmware": 72, "target": "30 in"},
    {"id": 3, "code": 102, "firmware": 72, "target": "30 in"}]})";

TEST_F(CliBesideWindow, ProgrammingAWindowFileGivesTheSameEepromAsTheWindowsRecallAndProgram) {
    StartBus(kThreeAlike);
    // Saved before the window is built, so its search runs over IDs 1 to 3 and sensors 2 and 3 can
    // be chosen.
    UserSelections s = GetUserSelections();
    s.StartSearchID = 1;
    s.StopSearchID = 3;
    SaveUserSelections(s);
    QTemporaryDir dir;
    const QString path = dir.filePath("tank.txt");
    // The delivered images, against which both programmings are judged.
    const auto delivered2 = sim->Eeprom(2), delivered3 = sim->Eeprom(3);
    {
        // The path queued before each menu action is the file name that action receives.
        RecordingPrompter prompter;
        ScopedPrompter scoped(prompter);
        frmMain w(QStringList{});
        // Selects the ID only if it is not already shown. It then waits until the window is ready,
        // no search is pending and the ID is current.
        const auto show = [&w](int id) {
            if (w.CurrentIDTag() != id)
                w.cboSensorID->setCurrentIndex(w.cboSensorID->findText(QString::number(id)));
            return WaitUntil(
                [&] { return w.Ready() && !w.SearchPending() && w.CurrentIDTag() == id; });
        };
        ASSERT_TRUE(show(1));
        prompter.fileNames << path;
        w.mnuSaveSettings->trigger();
        ASSERT_TRUE(QFile::exists(path));
        ASSERT_TRUE(show(2));
        prompter.fileNames << path;
        w.mnuRecallSettings->trigger();
        w.cmdProgramSettings->click();
        ASSERT_TRUE(WaitUntil([&] { return Messages(w).contains("Programming complete"); }))
            << Messages(w).join('\n').toStdString();
        // The window is closed and destroyed before the tool runs, so the port is free. The next
        // test shows that a held port is refused.
        w.close();
    }
    const Result r = Run({"settings", "program", "--id", "3", path});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_TRUE(r.err.contains("Programming complete")) << Show(r);

    // Every byte the two sensors had alike before is alike after, and the file changed many.
    const auto by2 = sim->Eeprom(2), by3 = sim->Eeprom(3);
    QStringList differ;
    int changed = 0;
    // Counts the bytes the window changed on sensor 2, and lists every address where 2 and 3
    // matched before but differ after.
    for (int a = 0; a < 256; ++a) {
        if (by2[a] != delivered2[a])
            ++changed;
        if (delivered2[a] == delivered3[a] && by2[a] != by3[a])
            differ << QString("%1: window %2, cli %3").arg(a).arg(by2[a]).arg(by3[a]);
    }
    // More than 20 changed bytes keep the comparison from passing merely because nothing was
    // written.
    EXPECT_GT(changed, 20);
    EXPECT_TRUE(differ.isEmpty()) << differ.join(", ").toStdString();
}

TEST_F(CliBesideWindow, APortTheWindowHoldsIsRefusedAsInUseAndNoFrameGoesOut) {
    StartBus();
    RecordingPrompter prompter;
    ScopedPrompter scoped(prompter);
    frmMain w(QStringList{});
    ASSERT_TRUE(
        WaitUntil([&] { return w.Ready() && !w.SearchPending() && w.CurrentIDTag() == 1; }));
    // Frames of kind 123 would come from the tool's search; the count must not move.
    const int before = sim->FramesReceived(123);
    const Result r = Run({"search", "--port", "1"});
    EXPECT_EQ(r.code, 3) << Show(r);
    EXPECT_TRUE(r.err.contains(sim->DevicePath() + " is in use by another program")) << Show(r);
    // The tool's search would have asked every tag who it is; the window's poll never does.
    EXPECT_EQ(sim->FramesReceived(123), before);
    // Kind-3 frames keep arriving, so the window's polling survives the refused tool.
    const int polls = sim->FramesReceived(3);
    EXPECT_TRUE(WaitUntil([&] { return sim->FramesReceived(3) > polls + 2; }))
        << "the window's poll goes on";
    EXPECT_FALSE(Messages(w).join('\n').contains("Lost communication"));
    w.close();
}

TEST_F(CliBesideWindow, WatchLogsOneFlushedTimeStampedRowPerReadingUntilStopped) {
    StartBus();
    QTemporaryDir dir;
    const QString csv = dir.filePath("night.csv");
    QProcess p;
    // A 50 ms interval gives five rows quickly.
    p.start(Program(), {"status", "--id", "1", "--watch", "--interval", "50", "--csv", csv});
    ASSERT_TRUE(p.waitForStarted());
    // Reads the file afresh on each call; the split on CR LF leaves an empty last item when the
    // file ends with CR LF.
    const auto rows = [&csv] {
        QFile f(csv);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split("\r\n")
                                           : QStringList();
    };
    // Rows are on disk while the tool still runs: a crash or a pulled plug loses none.
    ASSERT_TRUE(WaitUntil([&] { return rows().size() >= 5; }));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = rows();
    // The empty last item proves the final row was terminated before the process ended.
    ASSERT_EQ(lines.takeLast(), QString()) << "every row ends with CR LF";
    // The window's readings log: one header and one row shape for both.
    EXPECT_EQ(lines.first(), ReadingLog::Header());
    // An ISO timestamp with milliseconds and a zone, ID 1, a distance of 47.xx or 48.xx in., then
    // fields ending in a D flag with S or E letters and a count.
    const QRegularExpression stamp(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d),1,4[78]\.\d\d,in\.,.*,D[SE]*,\d+$)");
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(stamp.match(lines.at(i)).hasMatch()) << lines.at(i).toStdString();
    // The tool prints one line per row it logs, so stdout lines equal rows minus the header.
    const int printed = QString::fromUtf8(p.readAllStandardOutput()).count('\n');
    EXPECT_EQ(printed, lines.size() - 1);
}
} // namespace
