// The trend and logging dock on a polling main window.

#include "MainWindowFixture.h"

#include "base/TextFile.h"
#include "ui/main/TrendDock.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {
class TrendDockTest : public MainWindowFixture {
protected:
    void OpenPolling() {
        StartBus(QStringLiteral("demo"));
        ASSERT_FALSE(sim->Control(QStringLiteral("target 1 30in")).startsWith("error"));
        StoreRange(1, 3, 1);
        Open();
        window->show();
        ASSERT_TRUE(WaitUntil([&] { return SearchDone() && window->ShownSensor(); }));
        dock = window->trendDock;
        ASSERT_NE(dock, nullptr);
        window->findChild<QAction*>(QStringLiteral("mnuTrend"))->trigger();
        ASSERT_TRUE(dock->isVisible());
    }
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
    EXPECT_TRUE(dock->txtLogFile->isReadOnly());
    ASSERT_TRUE(WaitUntil([&] { return dock->Log().RowsWritten() >= 6; }));
    dock->chkLogReadings->setChecked(false);
    const int rows = dock->Log().RowsWritten();

    const QStringList lines = TextFile::ReadLines(path);
    ASSERT_EQ(lines.size(), 1 + rows);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Time (UTC),ID Tag,Distance (in.)")));
    QDateTime last;
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 7) << line.toStdString();
        const QDateTime t = QDateTime::fromString(f[0], Qt::ISODateWithMs);
        ASSERT_TRUE(t.isValid()) << line.toStdString();
        EXPECT_TRUE(f[0].contains(QLatin1Char('.'))); // milliseconds
        if (last.isValid())
            EXPECT_GT(t, last);
        last = t;
        EXPECT_EQ(f[1], QStringLiteral("1"));
        EXPECT_NEAR(f[2].toDouble(), 30.0, 0.5);
        EXPECT_TRUE(f[6].contains(QLatin1Char('D')));
    }
    // Stopped: no more rows.
    QTest::qWait(700);
    EXPECT_EQ(TextFile::ReadLines(path).size(), 1 + rows);
    EXPECT_GE(dock->PointCount(), rows);
    EXPECT_EQ(dock->lblTrendState->text(), QStringLiteral("Live"));
    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    if (!shots.isEmpty())
        window->grab().save(shots + QStringLiteral("/frmMain-trend.png"));
}

TEST_F(TrendDockTest, AReadoutThatStopsSaysItIsNotLive) {
    OpenPolling();
    ASSERT_TRUE(WaitUntil([&] { return dock->lblTrendState->text() == QStringLiteral("Live"); }));
    window->HoldStatusPoll(true);
    ASSERT_TRUE(WaitUntil(
        [&] { return dock->lblTrendState->text().startsWith(QStringLiteral("Not live")); }, 6000));
    window->HoldStatusPoll(false);
}

TEST_F(TrendDockTest, ALogThatCannotBeOpenedSaysWhyAndStaysOff) {
    OpenPolling();
    dock->txtLogFile->setText(dir.filePath(QStringLiteral("no/such/folder/readings.csv")));
    dock->chkLogReadings->setChecked(true);
    EXPECT_FALSE(dock->chkLogReadings->isChecked());
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Log Readings"));
    EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("readings.csv")));
    EXPECT_FALSE(dock->txtLogFile->isReadOnly());
}
