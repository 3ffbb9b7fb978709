// The trend and logging dock on a polling main window.

#include "MainWindowFixture.h"

#include "base/TextFile.h"
#include "ui/main/TrendDock.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Each test gets a main window that polls the demo bus with the trend dock shown, and `dir` is a
// temporary folder for its log files.
class TrendDockTest : public MainWindowFixture {
protected:
    void OpenPolling() {
        StartBus(QStringLiteral("demo"));
        // A reply that starts with "error" means the simulator refused the command. Setting sensor
        // 1's target to 30 in gives the distance that the logged rows are checked against.
        ASSERT_FALSE(sim->Control(QStringLiteral("target 1 30in")).startsWith("error"));
        StoreRange(1, 3, 1);
        Open();
        window->show();
        // Waits until the search is done and a sensor is shown, so polling has started before the
        // dock is used.
        ASSERT_TRUE(WaitUntil([&] { return SearchDone() && window->ShownSensor(); }));
        dock = window->trendDock;
        ASSERT_NE(dock, nullptr);
        // The menu action must make the dock visible, which the next line asserts.
        window->findChild<QAction*>(QStringLiteral("mnuTrend"))->trigger();
        ASSERT_TRUE(dock->isVisible());
    }
    // Logs until the log holds at least `rows` rows, then stops.
    void LogRows(int rows) {
        // Ticking the box opens the log. This fails the test at once if the file could not be
        // opened.
        dock->chkLogReadings->setChecked(true);
        ASSERT_TRUE(dock->Log().IsOpen());
        // RowsWritten counts only the rows since this log was opened, as the append test shows
        // when it adds it to the earlier count.
        ASSERT_TRUE(WaitUntil([&] { return dock->Log().RowsWritten() >= rows; }));
        dock->chkLogReadings->setChecked(false);
    }
    QStringList Lines(const QString& path) { return TextFile::ReadLines(path); }
    TrendDock* dock = nullptr;
    QTemporaryDir dir;
};
} // namespace

TEST_F(TrendDockTest, LogsOneRowPerPollWithRisingTimeStampsAndChartsTheDistance) {
    OpenPolling();
    const QString path = dir.filePath(QStringLiteral("readings.csv"));
    dock->txtLogFile->setText(path);
    dock->chkLogReadings->setChecked(true);
    ASSERT_TRUE(dock->Log().IsOpen());
    // The file name is read-only while logging. After a failed open it stays editable.
    EXPECT_TRUE(dock->txtLogFile->isReadOnly());
    ASSERT_TRUE(WaitUntil([&] { return dock->Log().RowsWritten() >= 6; }));
    dock->chkLogReadings->setChecked(false);
    const int rows = dock->Log().RowsWritten();

    const QStringList lines = TextFile::ReadLines(path);
    // The file holds one header line plus one line per row that was counted.
    ASSERT_EQ(lines.size(), 1 + rows);
    EXPECT_EQ(lines[0], ReadingLog::Header());
    QDateTime last;
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(QLatin1Char(','));
        // Each row has 11 comma-separated fields: 0 is the time, 1 the ID tag, 2 and 3 the
        // distance and its unit, and 10 the active error.
        ASSERT_EQ(f.size(), 11) << line.toStdString();
        const QDateTime t = QDateTime::fromString(f[0], Qt::ISODateWithMs);
        ASSERT_TRUE(t.isValid()) << line.toStdString();
        EXPECT_TRUE(f[0].contains(QLatin1Char('.'))); // milliseconds
        // Timestamps must rise strictly, so no two polls share a millisecond stamp.
        if (last.isValid())
            EXPECT_GT(t, last);
        last = t;
        EXPECT_EQ(f[1], QStringLiteral("1"));
        EXPECT_NEAR(f[2].toDouble(), 30.0, 0.5);
        EXPECT_EQ(f[3], QStringLiteral("in."));
        EXPECT_EQ(f[5], QStringLiteral("C"));
        EXPECT_EQ(f[8], QStringLiteral("V")); // ID Tag 1 is a voltage sensor
        EXPECT_TRUE(f[9].contains(QLatin1Char('D')));
        EXPECT_EQ(f[10], QStringLiteral("0")); // no error active
    }
    // Stopped: no more rows.
    QTest::qWait(700);
    // After 700 ms with the box unticked the file has not grown, so logging really stopped.
    EXPECT_EQ(TextFile::ReadLines(path).size(), 1 + rows);
    // The chart keeps at least one point per logged row.
    EXPECT_GE(dock->PointCount(), rows);
    EXPECT_EQ(dock->lblTrendState->text(), QStringLiteral("Live"));
    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    if (!shots.isEmpty())
        window->grab().save(shots + QStringLiteral("/frmMain-trend.png"));
}

TEST_F(TrendDockTest, AReadoutThatStopsSaysItIsNotLive) {
    OpenPolling();
    ASSERT_TRUE(WaitUntil([&] { return dock->lblTrendState->text() == QStringLiteral("Live"); }));
    // With the poll held no new readings arrive, so within 6 s the label must turn to "Not live…".
    window->HoldStatusPoll(true);
    ASSERT_TRUE(WaitUntil(
        [&] { return dock->lblTrendState->text().startsWith(QStringLiteral("Not live")); }, 6000));
    // The poll is released so the window polls again.
    window->HoldStatusPoll(false);
}

TEST_F(TrendDockTest, ALogThatCannotBeOpenedSaysWhyAndStaysOff) {
    OpenPolling();
    // The folder does not exist, so the open fails. The box must untick itself and one message
    // must name the file.
    dock->txtLogFile->setText(dir.filePath(QStringLiteral("no/such/folder/readings.csv")));
    dock->chkLogReadings->setChecked(true);
    EXPECT_FALSE(dock->chkLogReadings->isChecked());
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Log Readings"));
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("readings.csv")));
    EXPECT_FALSE(dock->txtLogFile->isReadOnly());
}

TEST_F(TrendDockTest, ChoosingALogAgainAsksAppendOrReplaceAndDoesWhatItSaid) {
    OpenPolling();
    const QString path = dir.filePath(QStringLiteral("trend1.csv"));
    // The name typed without an extension gets the log's.
    prompter.fileNames << dir.filePath(QStringLiteral("trend1"));
    dock->btnLogFile->click();
    ASSERT_EQ(dock->txtLogFile->text(), path);
    EXPECT_TRUE(prompter.asked.isEmpty()) << "a new file needs no question";
    LogRows(3);
    const int first = dock->Log().RowsWritten();
    ASSERT_EQ(Lines(path).size(), 1 + first);

    // Again, answering No (replace): the file starts afresh.
    prompter.fileNames << path;
    // The queued No is taken by the next question and means replace.
    prompter.answers << Prompter::Answer::No;
    dock->btnLogFile->click();
    // Only one question so far, because choosing the new file in the first step asked nothing.
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("append")));
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("replace")));
    EXPECT_EQ(prompter.asked[0].buttons, Prompter::Buttons::YesNoCancel);
    LogRows(2);
    const int second = dock->Log().RowsWritten();
    ASSERT_EQ(Lines(path).size(), 1 + second) << "replace replaced";

    // And Yes (append): the rows follow the ones there, under the one header.
    prompter.fileNames << path;
    prompter.answers << Prompter::Answer::Yes;
    dock->btnLogFile->click();
    LogRows(2);
    const QStringList lines = Lines(path);
    // Appending keeps the old rows. For example, 2 old rows and 2 new rows give 1 + 2 + 2 = 5
    // lines.
    EXPECT_EQ(lines.size(), 1 + second + dock->Log().RowsWritten());
    // Appending writes no second header.
    EXPECT_EQ(lines.count(ReadingLog::Header()), 1);
}

TEST_F(TrendDockTest, AFileThatIsNotAReadingsLogIsLeftAloneAndTheNextFreeNameOffered) {
    OpenPolling();
    const QString settings = dir.filePath(QStringLiteral("setup.csv"));
    // This content has no readings header, so the dock must treat the file as something else and
    // leave it alone.
    const QByteArray content = "Format 1\r\nRange1=1536\r\n";
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Declined: nothing is logged anywhere.
    dock->txtLogFile->setText(settings);
    // The queued No declines the offer, so the box stays unticked and nothing is written anywhere.
    prompter.answers << Prompter::Answer::No;
    dock->chkLogReadings->setChecked(true);
    EXPECT_FALSE(dock->chkLogReadings->isChecked());
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("setup-001.csv")));
    // Accepted: the readings go to the new file.
    prompter.answers << Prompter::Answer::Yes;
    LogRows(2);
    EXPECT_EQ(dock->txtLogFile->text(), dir.filePath(QStringLiteral("setup-001.csv")));
    EXPECT_EQ(Lines(dir.filePath(QStringLiteral("setup-001.csv")))[0], ReadingLog::Header());
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The original file still holds exactly its bytes.
    EXPECT_EQ(f.readAll(), content);
}

TEST_F(TrendDockTest, TheDocksKeepTheirBoxesAcrossAnotherSensorAndASearch) {
    OpenPolling();
    const QString path = dir.filePath(QStringLiteral("readings.csv"));
    dock->txtLogFile->setText(path);
    auto* filter = window->findChild<QSpinBox*>(QStringLiteral("spnMonitorIDTag"));
    ASSERT_NE(filter, nullptr);
    filter->setValue(2);
    // The spin box's text is kept, so a later reformat or reset of the box would show up.
    const QString filterText = filter->text();
    dock->chkLogReadings->setChecked(true);
    ASSERT_TRUE(dock->Log().IsOpen());

    // Index 1 of the list is ID Tag 2.
    window->cboSensorID->setCurrentIndex(1); // ID Tag 2
    ASSERT_TRUE(WaitUntil([&] { return window->CurrentIDTag() == 2; }));
    window->mnuSearchForSensors->trigger();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && window->ShownSensor(); }));
    EXPECT_EQ(dock->txtLogFile->text(), path);
    EXPECT_EQ(filter->text(), filterText);
    EXPECT_EQ(filter->value(), 2);
    // Off and on again: the same file, no complaint.
    dock->chkLogReadings->setChecked(false);
    // Ticking the box again on a file this log just wrote reopens it with no append-or-replace
    // question.
    dock->chkLogReadings->setChecked(true);
    EXPECT_TRUE(dock->Log().IsOpen());
    EXPECT_TRUE(prompter.asked.isEmpty());
    // ID Tag 2 has a current output: its rows say mA.
    ASSERT_TRUE(WaitUntil([&] { return dock->Log().RowsWritten() >= 2; }));
    dock->chkLogReadings->setChecked(false);
    EXPECT_TRUE(Lines(path).last().contains(QStringLiteral(",mA,")))
        << Lines(path).last().toStdString();
}

TEST_F(TrendDockTest, ALostSensorIsNamedWhenAnotherIsShownAndTheTrendIsNotJoinedAcrossIt) {
    OpenPolling();
    ASSERT_TRUE(WaitUntil([&] { return dock->PointCount() >= 3; }));
    // The unplugged sensor stops answering, so the window moves on to ID Tag 2 and says so in the
    // status bar.
    sim->Control(QStringLiteral("unplug 1"));
    const QString said = QStringLiteral("ID Tag 1 is not answering; now showing ID Tag 2");
    ASSERT_TRUE(WaitForMessage(said, 15000));
    EXPECT_EQ(window->statusBar()->currentMessage(), said);
    EXPECT_EQ(window->CurrentIDTag(), 2);
    // Switching sensors leaves one mark on the chart, and only the shown sensor's distance line
    // stays.
    ASSERT_TRUE(WaitUntil([&] { return dock->SensorChangeMarkCount() == 1; }));
    EXPECT_EQ(dock->DistanceLineCount(), 1) << "only the shown sensor's line";
    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    if (!shots.isEmpty())
        window->grab().save(shots + QStringLiteral("/frmMain-lost-sensor.png"));
}

TEST_F(TrendDockTest, AGapInThePollsBreaksTheLine) {
    OpenPolling();
    ASSERT_TRUE(
        WaitUntil([&] { return dock->DistanceLineCount() == 1 && dock->PointCount() >= 3; }));
    window->HoldStatusPoll(true);
    ASSERT_TRUE(WaitUntil(
        [&] { return dock->lblTrendState->text().startsWith(QStringLiteral("Not live")); }, 6000));
    window->HoldStatusPoll(false);
    // After the pause a second line starts, and no sensor-change mark appears, so the gap alone
    // broke the line.
    ASSERT_TRUE(WaitUntil([&] { return dock->DistanceLineCount() == 2; }));
    EXPECT_EQ(dock->SensorChangeMarkCount(), 0);
}
