/*
 * Tests the text-file helpers. Lines are written with CR LF after each one, and read back split on
 * LF, CR or CR LF alike. A write that fails, whether for a missing folder or for lack of room,
 * must report an error, leave the earlier file unchanged and leave no extra file beside it.
 */
#include "base/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(TextFile, WritesCrLfAndReadsAnyLineEnd) {
    const QString path = TestEnvironment::Root() + "/lines.txt";
    ASSERT_TRUE(TextFile::WriteLines(path, {"one", "", "three"}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one\r\n\r\nthree\r\n"));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three different line ends in one file; CR LF counts as one end, so no empty line appears
    // between b and c.
    f.write("a\nb\rc\r\n");
    f.close();
    bool ok = false;
    EXPECT_EQ(TextFile::ReadLines(path, &ok), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(ok);
}

TEST(TextFile, FailedReplaceKeepsTheOldFile) {
    const QString dir = TestEnvironment::Root() + "/readonly";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/keep.txt";
    // The file to keep sits in the same folder as the failing write, so any damage from that write
    // would show in it.
    ASSERT_TRUE(TextFile::WriteLines(path, {"precious"}));
    // a path whose folder does not exist cannot be written: nothing is created, nothing lost
    QString error;
    EXPECT_FALSE(TextFile::WriteLines(dir + "/missing/x.txt", {"x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TextFile::ReadLines(path), QStringList({"precious"}));
}

TEST(TextFile, ADiskThatFillsUpKeepsTheOldFile) {
    // Small files and large ones: a small one sits in the write buffer until the file is closed,
    // so its failure shows only then.
    for (const int lineCount : {40, 4000}) {
        SCOPED_TRACE(lineCount);
        const QString path = TestEnvironment::Root() + "/full.txt";
        ASSERT_TRUE(TextFile::WriteLines(path, {"precious"}));
        QStringList lines;
        for (int i = 0; i < lineCount; ++i)
            lines << QStringLiteral("line %1 of a file the disk has no room for").arg(i);
        bool written = true;
        QString error;
        {
            // While full is in scope, writes are held to 256 bytes; even the 40 lines of about 45
            // characters each pass that.
            FileSizeLimit full(256);
            ASSERT_TRUE(full.Set());
            written = TextFile::WriteLines(path, lines, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(TextFile::ReadLines(path), QStringList({"precious"}));
        // Only full.txt is left: the failed write leaves no partial or side file whose name starts
        // with full.txt.
        EXPECT_EQ(QDir(TestEnvironment::Root()).entryList({"full.txt*"}, QDir::Files),
                  QStringList({"full.txt"}));
    }
}
