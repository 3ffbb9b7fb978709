// The readings log: its rows, its header, and rows that survive a program that dies mid-run.

#include "base/TextFile.h"
#include "core/ReadingLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {
PolledReading Reading(int idTag, bool detected, int32_t range, QString output, bool sw = false,
                      bool error = false) {
    PolledReading r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5, 67), Qt::UTC);
    r.idTag = idTag;
    r.detected = detected;
    r.range = range;
    r.temperatureCount = 143; // 19.9 C on the standard circuit
    r.strength = 7;
    r.outputText = std::move(output);
    r.switchOn = sw;
    r.error = error;
    return r;
}
} // namespace

TEST(ReadingLog, RowsCarryTheUnitsTheLogWasOpenedWith) {
    struct Case {
        PolledReading reading;
        int unit;
        bool fahrenheit;
        const char* row;
    } cases[] = {
        {Reading(1, true, 6143, QStringLiteral("5.00")), 1, false,
         "2026-12-13T15:04:05.067Z,1,47.99,19.9,7,5.00,D"},
        {Reading(1, true, 6143, QStringLiteral("5.00")), 0, true,
         "2026-12-13T15:04:05.067Z,1,121.90,67.8,7,5.00,D"},
        // No echo: no distance; a switch state and an error are flags; a comma never splits a field.
        {Reading(12, false, 6143, QStringLiteral("ON, held"), true, true), 1, false,
         "2026-12-13T15:04:05.067Z,12,,19.9,7,ON  held,SE"},
        {Reading(3, false, 0, QString()), 1, false, "2026-12-13T15:04:05.067Z,3,,19.9,7,,-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingLog::Row(c.reading, c.unit, c.fahrenheit), QLatin1String(c.row));
    EXPECT_EQ(ReadingLog::Header(1, false),
              QStringLiteral("Time (UTC),ID Tag,Distance (in.),Temperature (C),Strength,Output,Flags"));
}

TEST(ReadingLog, AppendsToAnExistingLogWithoutASecondHeader) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("readings.csv"));
    for (int run = 0; run < 2; ++run) {
        ReadingLog log;
        QString error;
        ASSERT_TRUE(log.Open(path, 1, false, &error)) << error.toStdString();
        ASSERT_TRUE(log.Append(Reading(1, true, 1280, QStringLiteral("0.00")), &error));
        ASSERT_TRUE(log.Append(Reading(2, true, 2560, QStringLiteral("10.00")), &error));
        EXPECT_EQ(log.RowsWritten(), 2);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_EQ(all.count("Time (UTC)"), 1);
    EXPECT_EQ(all.count("\r\n"), 5);
    EXPECT_TRUE(all.endsWith("10.00,D\r\n"));
}

TEST(ReadingLog, EveryRowWrittenSurvivesAProgramThatDiesWithoutClosing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.csv"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReadingLog log;
        QString error;
        if (!log.Open(path, 1, false, &error))
            _exit(2);
        for (int i = 0; i < 40; ++i)
            if (!log.Append(Reading(1, true, 1280 + i, QStringLiteral("1.00")), &error))
                _exit(3);
        _exit(0); // no destructor, no close: as a crash leaves it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    bool ok = false;
    const QStringList lines = TextFile::ReadLines(path, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 41);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].split(QLatin1Char(',')).size(), 7) << lines[i].toStdString();
}

TEST(ReadingLog, AFolderThatIsNotThereIsRefusedWithTheReason) {
    QTemporaryDir dir;
    ReadingLog log;
    QString error;
    EXPECT_FALSE(log.Open(dir.filePath(QStringLiteral("missing/readings.csv")), 1, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/readings.csv"))) << error.toStdString();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.Append(Reading(1, true, 1, QString()), &error));
}
