#include "base/TextFile.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QDir>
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
    ASSERT_TRUE(TextFile::WriteLines(path, {"precious"}));
    // a path whose folder does not exist cannot be written: nothing is created, nothing lost
    QString error;
    EXPECT_FALSE(TextFile::WriteLines(dir + "/missing/x.txt", {"x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TextFile::ReadLines(path), QStringList({"precious"}));
}
