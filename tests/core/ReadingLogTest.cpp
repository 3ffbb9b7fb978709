// The readings log: its rows, its header, and rows that survive a program that dies mid-run.

#include "core/ReadingLog.h"
#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// Builds a reading with a fixed UTC time, temperature count and strength, so only the arguments
// vary between rows. The error argument sets both the error flag and an error byte of 6.
PolledReading Reading(int idTag, bool detected, int32_t range, QString output, bool sw = false,
                      bool error = false) {
    PolledReading r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5, 67), Qt::UTC);
    r.idTag = idTag;
    r.status.targetDetected = detected;
    r.status.range = range;
    r.status.temperature = 143; // 19.9 C on the standard circuit
    r.status.targetStrength = 7;
    r.outputText = std::move(output);
    r.outputUnit = QStringLiteral("V");
    r.status.switchOutput = sw;
    r.status.errorActive = error;
    r.status.errors = error ? 6 : 0;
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
         "2026-12-13T15:04:05.067Z,1,47.99,in.,19.9,C,7,5.00,V,D,0"},
        {Reading(1, true, 6143, QStringLiteral("5.00")), 0, true,
         "2026-12-13T15:04:05.067Z,1,121.90,cm,67.8,F,7,5.00,V,D,0"},
        // No echo: no distance; a switch state and an error are flags, the error byte its own
        // column; a comma never splits a field.
        {Reading(12, false, 6143, QStringLiteral("ON, held"), true, true), 1, false,
         "2026-12-13T15:04:05.067Z,12,,in.,19.9,C,7,ON  held,V,SE,6"},
        // No output shown (a sensor without one): no output unit either.
        {Reading(3, false, 0, QString()), 1, false,
         "2026-12-13T15:04:05.067Z,3,,in.,19.9,C,7,,,-,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingLog::Row(c.reading, c.unit, c.fahrenheit), QLatin1String(c.row));
    EXPECT_EQ(ReadingLog::Header(),
              QStringLiteral("Time,ID Tag,Distance,Distance Unit,Temperature,Temperature "
                             "Unit,Strength,Output,Output Unit,Flags,Errors"));
}

// A reading keeps the offset of the clock it was read by: rows from either side of a change
// to summer time stay in order and say when they were taken.
TEST(ReadingLog, TimeStampsCarryTheirOffsetFromUtc) {
    // A time outside UTC is written in its own local time with its offset, not converted to Z.
    PolledReading r = Reading(1, true, 6143, QStringLiteral("5.00"));
    r.time = QDateTime(QDate(2026, 12, 13), QTime(16, 4, 5, 67), QTimeZone(3600));
    EXPECT_TRUE(
        ReadingLog::Row(r, 1, false).startsWith(QStringLiteral("2026-12-13T16:04:05.067+01:00,1,")))
        << ReadingLog::Row(r, 1, false).toStdString();
    r.time = QDateTime(QDate(2026, 12, 13), QTime(10, 4, 5, 67), QTimeZone(-5 * 3600));
    EXPECT_EQ(ReadingLog::TimeStamp(r.time), QStringLiteral("2026-12-13T10:04:05.067-05:00"));
}

// The second Open uses other units and finds the existing header, so the file ends with one header
// and two rows. Each row keeps the units of the log that wrote it: 1280 counts is 25.40 cm in the
// first and 10.00 in. in the second.
TEST(ReadingLog, OneFileKeepsEachRowsOwnUnitsAcrossAChangeOfUnitsAndSensor) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend1.csv"));
    QString error;
    {
        ReadingLog log;
        ASSERT_TRUE(log.Open(path, 0, false, &error)) << error.toStdString();
        ASSERT_TRUE(log.Append(Reading(1, true, 1280, QStringLiteral("4.47")), &error));
    }
    {
        ReadingLog log;
        ASSERT_TRUE(log.Open(path, 1, true, &error)) << error.toStdString();
        PolledReading current = Reading(2, true, 1280, QStringLiteral("8.00"));
        current.outputUnit = QStringLiteral("mA");
        ASSERT_TRUE(log.Append(current, &error));
    }
    const QStringList lines = TextFile::ReadLines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], ReadingLog::Header());
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",25.40,cm,19.9,C,7,4.47,V,D,0")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",10.00,in.,67.8,F,7,8.00,mA,D,0")))
        << lines[2].toStdString();
}

// Inspect tells a file with some other header, including earlier header forms of this log, apart
// from a readings log and from a missing file. A plain Open refuses such a file with an error and
// leaves its bytes untouched. Only OpenMode::Replace overwrites it, after which it holds the
// current header and inspects as a readings log.
TEST(ReadingLog, AFileThatIsNotThisLogIsNeverAddedToButCanBeReplaced) {
    struct Case {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"a settings file", "Format 1\r\nRange1=1536\r\n"},
        {"a log with the earlier UTC-only header",
         "Time (UTC),ID Tag,Distance,Distance Unit,Temperature,Temperature Unit,Strength,Output,"
         "Output Unit,Flags\r\n2026-12-13T15:04:05.067Z,1,25.40,cm,19.9,C,7,4.47,V,D\r\n"},
        {"a log with the older unit-in-header line",
         "Time (UTC),ID Tag,Distance (cm),Temperature (C),Strength,Output,Flags\r\n"
         "2026-12-13T15:04:05.067Z,1,25.40,19.9,7,4.47,D\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.csv"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        EXPECT_EQ(ReadingLog::Inspect(path), ReadingLog::FileKind::Other);
        ReadingLog log;
        QString error;
        EXPECT_FALSE(log.Open(path, 1, false, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("is not a readings log"))) << error.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The refused Open must not have truncated or appended to the file.
        EXPECT_EQ(f.readAll(), c.content);
        f.close();

        ASSERT_TRUE(log.Open(path, 1, false, &error, ReadingLog::OpenMode::Replace));
        ASSERT_TRUE(log.Append(Reading(1, true, 1280, QStringLiteral("1.00")), &error));
        log.Close();
        const QStringList lines = TextFile::ReadLines(path);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], ReadingLog::Header());
        EXPECT_EQ(ReadingLog::Inspect(path), ReadingLog::FileKind::ReadingsLog);
    }
    QTemporaryDir dir;
    EXPECT_EQ(ReadingLog::Inspect(dir.filePath(QStringLiteral("none.csv"))),
              ReadingLog::FileKind::Missing);
}

TEST(ReadingLog, AppendsToAnExistingLogWithoutASecondHeader) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("readings.csv"));
    // Each run opens the same path in a fresh ReadingLog. RowsWritten counts only that object's
    // rows, so it reads 2 both times.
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
    EXPECT_EQ(all.count(ReadingLog::Header().toUtf8()), 1);
    // One header plus four rows, each ending in CRLF.
    EXPECT_EQ(all.count("\r\n"), 5);
    EXPECT_TRUE(all.endsWith("10.00,V,D,0\r\n"));
}

// The child writes 40 rows and leaves by _exit, which runs no destructors and no close. The parent
// expects the header and all 40 rows, each with eleven fields. So each Append must hand its row to
// the file itself, not leave it in a buffer that closing would flush.
TEST(ReadingLog, EveryRowWrittenSurvivesAProgramThatDiesWithoutClosing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.csv"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReadingLog log;
        QString error;
        // Distinct exit codes tell the parent whether Open or an Append failed.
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
    // A status of 2 or 3 here means the child could not open or could not append.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    bool ok = false;
    const QStringList lines = TextFile::ReadLines(path, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 41);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].split(QLatin1Char(',')).size(), 11) << lines[i].toStdString();
}

// Open creates no folder for the path. It fails with the path in its message, and the log stays
// closed, so Append is refused too.
TEST(ReadingLog, AFolderThatIsNotThereIsRefusedWithTheReason) {
    QTemporaryDir dir;
    ReadingLog log;
    QString error;
    EXPECT_FALSE(log.Open(dir.filePath(QStringLiteral("missing/readings.csv")), 1, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/readings.csv"))) << error.toStdString();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.Append(Reading(1, true, 1, QString()), &error));
}
