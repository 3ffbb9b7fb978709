// The CE test's files in the CeTest folder: error log, instrument port number, result files.

#include "core/CeTestFiles.h"

#include "base/FixedFolders.h"
#include "base/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/PtyPair.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CeTestFilesTest : public ::testing::Test {
protected:
    // Clearing KESTA_PORT_61 means port 61 has no device unless a test gives it one.
    void SetUp() override {
        // Each test starts without the folder: the writers must make it.
        QDir(FixedFolders::CeTest()).removeRecursively();
        qunsetenv("KESTA_PORT_61");
    }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes the raw text without the checks in WriteDataqPortFile, so that bad contents can be
    // read back.
    static void WritePortFile(const QByteArray& text) {
        FixedFolders::Ensure(FixedFolders::CeTest());
        QFile f(DataqPortFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

TEST_F(CeTestFilesTest, PathsLieInTheCeTestFolder) {
    // The path uses the platform's native separators.
    EXPECT_EQ(CeResultBasePath(),
              QDir::toNativeSeparators(FixedFolders::CeTest() + "/TolvoSensorsCeTest.csv"));
    EXPECT_TRUE(CeErrorLogPath().endsWith(QLatin1String("ErrorLog.txt")));
    EXPECT_TRUE(DataqPortFilePath().endsWith(QLatin1String("DataqCommPort.txt")));
}

TEST_F(CeTestFilesTest, ErrorLogCreatesTheFolderAndAppendsCrLfLines) {
    // Passing false writes the line without a time stamp. The default puts a time stamp and a
    // space before the text, as the checks below show.
    ASSERT_TRUE(
        AppendCeErrorLog(QStringLiteral("**************** new run ******************"), false));
    ASSERT_TRUE(AppendCeErrorLog(QStringLiteral("GetStatuses Err.Number=5 Err.Description=x")));
    const QByteArray bytes = Bytes(CeErrorLogPath());
    EXPECT_TRUE(bytes.startsWith("**************** new run ******************\r\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last line end
    EXPECT_TRUE(lines[1].endsWith(" GetStatuses Err.Number=5 Err.Description=x\r"));
    EXPECT_FALSE(lines[1].startsWith(' ')); // the time stamp first
}

TEST_F(CeTestFilesTest, PortFileReadsAWholeNumberThatNamesAPort) {
    PtyPair pty; // any device will do
    // Giving port 61 a device lets WriteDataqPortFile accept it.
    qputenv("KESTA_PORT_61", pty.SlavePath().toLocal8Bit());
    QString problem;
    ASSERT_TRUE(WriteDataqPortFile(61, &problem)) << problem.toStdString();
    // The port is written as the number followed by CR LF.
    EXPECT_EQ(Bytes(DataqPortFilePath()), QByteArray("61\r\n"));
    EXPECT_EQ(ReadDataqPortFile(&problem), 61);
    EXPECT_TRUE(problem.isEmpty());
    // Spaces and a bare LF around the number are tolerated.
    WritePortFile(" 61 \n");
    EXPECT_EQ(ReadDataqPortFile(&problem), 61);
}

TEST_F(CeTestFilesTest, BadPortFilesGiveZeroAndSayWhy) {
    QString problem;
    // With no file the result is 0, and the reason names the full path.
    EXPECT_EQ(ReadDataqPortFile(&problem), 0);
    EXPECT_TRUE(problem.contains(QLatin1String("is missing"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(DataqPortFilePath()));

    // An empty file, a port name, 0, 100, a fraction and a negative number each give 0. The reason
    // quotes the file's text and states the range from 1 to 99.
    const std::pair<QByteArray, const char*> bad[] = {
        {"", "\"\""},           {"COM3\r\n", "\"COM3\""}, {"0\r\n", "\"0\""},
        {"100\r\n", "\"100\""}, {"4.5", "\"4.5\""},       {"-2", "\"-2\""},
    };
    for (const auto& [text, quoted] : bad) {
        WritePortFile(text);
        problem.clear();
        EXPECT_EQ(ReadDataqPortFile(&problem), 0) << text.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(quoted)) &&
                    problem.contains(QLatin1String("from 1 to 99")))
            << problem.toStdString();
    }
    // A number no device stands behind.
    WritePortFile("61\r\n");
    // The format is valid, but KESTA_PORT_61 is unset, so there is no device and the result is 0.
    EXPECT_EQ(ReadDataqPortFile(&problem), 0);
    EXPECT_TRUE(problem.contains(QLatin1String("Port 61"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QLatin1String("not a port")));

    // Out-of-range numbers are refused before anything is written, so the file keeps its earlier
    // contents.
    EXPECT_FALSE(WriteDataqPortFile(0, &problem));
    EXPECT_FALSE(WriteDataqPortFile(100, &problem));
    EXPECT_EQ(Bytes(DataqPortFilePath()), QByteArray("61\r\n")); // left as it was
}

TEST_F(CeTestFilesTest, ResultFileIsCreatedWithItsHeaderAndNeverReplaced) {
    QTemporaryDir dir;
    // The "sub" folder does not exist yet, so creating the file must also create its parent
    // folder.
    const QString path = dir.filePath(QStringLiteral("sub/run.csv"));
    QString error;
    ASSERT_TRUE(CreateCeResultFile(path, &error)) << error.toStdString();
    EXPECT_EQ(Bytes(path), QByteArray("Date & Time,ID Tag,Range in.,Volts,Failure Reason\r\n"));
    ASSERT_TRUE(AppendCeResultLines(path, {QStringLiteral("a,1"), QStringLiteral("b,2")}, &error));
    // A second create fails and leaves the existing header and lines untouched.
    EXPECT_FALSE(CreateCeResultFile(path, &error));
    EXPECT_EQ(Bytes(path),
              QByteArray("Date & Time,ID Tag,Range in.,Volts,Failure Reason\r\na,1\r\nb,2\r\n"));
}

TEST_F(CeTestFilesTest, AnAppendCutShortIsTakenBackWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QString error;
    ASSERT_TRUE(CreateCeResultFile(path, &error));
    const QByteArray before = Bytes(path);
    const QStringList lines = {QString(40, QLatin1Char('x')), QString(40, QLatin1Char('y'))};
    {
        // The disk fills up half-way through the first line.
        FileSizeLimit full(static_cast<rlim_t>(before.size() + 20));
        // The size limit is 20 bytes past the header, so the append fails partway through the
        // first 40-character line.
        ASSERT_TRUE(full.Set());
        EXPECT_FALSE(AppendCeResultLines(path, lines, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The partial bytes have been removed, leaving the file exactly as it was before the append.
    EXPECT_EQ(Bytes(path), before);
    // Once there is room, the same lines go in exactly once.
    ASSERT_TRUE(AppendCeResultLines(path, lines, &error)) << error.toStdString();
    // The retry adds each line once, each ending in CR LF.
    EXPECT_EQ(Bytes(path), before + QByteArray(40, 'x') + "\r\n" + QByteArray(40, 'y') + "\r\n");
}

} // namespace
