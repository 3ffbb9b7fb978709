/*
 * Tests the file helpers behind saving and loading waveforms: how a chosen path gets its .plot or
 * .txt extension, that SaveFileBytes replaces a file whole or not at all, and the one-mebibyte cap
 * on reading. The small FileBytes and WriteFile helpers seed and read files directly through
 * QFile, apart from the code under test.
 */
#include "waveform/WaveformFileIO.h"

#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    // Returns "(unreadable)" on a failed open, so a missing file cannot equal an expected empty
    // array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(WaveformFilePaths, DataFileGetsPlotOnlyWithoutExtension) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/data/tank", "/data/tank.plot"},
        {"/data/tank.dat", "/data/tank.dat"},
        {"/data/tank.PLOT", "/data/tank.PLOT"},
        {"/data/tank.txt", "/data/tank.txt"},
        {"/data/v1.2/tank", "/data/v1.2/tank.plot"}, // a dot in a folder is no extension
        {"tank", "tank.plot"},
    };
    // Only the last path part is checked for an extension, so any existing one, .dat or .PLOT, is
    // kept as chosen.
    for (const auto& c : cases)
        EXPECT_EQ(DataFilePath(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.saved))
            << c.chosen;
}

// .txt is appended unless the name already ends in .txt in any letter case; "wavetxt" has no dot
// and still gets one, and ".txt.bak" gets another.
TEST(WaveformFilePaths, TextExportEndsInTxtInAnyLetterCase) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/data/wave", "/data/wave.txt"},
        {"/data/wave.txt", "/data/wave.txt"},
        {"/data/wave.TXT", "/data/wave.TXT"},
        {"/data/wave.tXt", "/data/wave.tXt"},
        {"/data/wave.csv", "/data/wave.csv.txt"},
        {"/data/wave.txt.bak", "/data/wave.txt.bak.txt"},
        {"/data/notes.txt/wave", "/data/notes.txt/wave.txt"},
        {"/data/wavetxt", "/data/wavetxt.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextExportPath(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.saved))
            << c.chosen;
}

TEST(WaveformFileSave, ShorterFileLeavesNoTailOfTheOldOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wave.plot"));
    // The old file, at 6980 bytes, is far longer than the new one.
    ASSERT_TRUE(WriteFile(path, QByteArray(6980, 'o')));
    QString error;
    ASSERT_TRUE(SaveFileBytes(path, QByteArray("\x05\x66\x41short", 8), &error))
        << error.toStdString();
    EXPECT_EQ(FileBytes(path), QByteArray("\x05\x66\x41short", 8));
    // The directory holds only wave.plot, so the save leaves no second file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("wave.plot")});
}

TEST(WaveformFileSave, FailureHalfWayLeavesTheOldFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wave.plot"));
    const QByteArray old("\x05\x66\x41 the file saved before", 25);
    ASSERT_TRUE(WriteFile(path, old));
    // A small file sits in the write buffer until the end, so its failure shows only there.
    for (const int size : {6000, 70000}) {
        SCOPED_TRACE(size);
        QString error;
        bool saved = true;
        {
            // The inner block ends the limit object before the old bytes are read back and
            // compared.
            const FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Set());
            saved = SaveFileBytes(path, QByteArray(size, 'n'), &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        // After a failed save the old 25 bytes must still be there, unchanged.
        EXPECT_EQ(FileBytes(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("wave.plot")});
    }
}

TEST(WaveformFileSave, PathBelowAFileFailsAndLeavesThatFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(WriteFile(file, "kept"));
    QString error;
    // The parent in this path is a regular file, so nothing can be created below it.
    EXPECT_FALSE(SaveFileBytes(file + QStringLiteral("/wave.plot"), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FileBytes(file), QByteArray("kept"));
}

TEST(WaveformFileRead, UpToOneMebibyte) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.plot"));
    // Exactly 1 << 20 bytes are accepted; the next write adds one byte and is refused.
    ASSERT_TRUE(WriteFile(path, QByteArray(1 << 20, 'b')));
    QString error;
    const auto bytes = ReadWaveformFileBytes(path, &error);
    ASSERT_TRUE(bytes) << error.toStdString();
    EXPECT_EQ(bytes->size(), 1 << 20);

    ASSERT_TRUE(WriteFile(path, QByteArray((1 << 20) + 1, 'b')));
    EXPECT_FALSE(ReadWaveformFileBytes(path, &error));
    EXPECT_FALSE(error.isEmpty());
    // The message is cleared before each call, so a non-empty one shows that this call set it.
    error.clear();
    EXPECT_FALSE(LoadWaveformFile(path, &error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    EXPECT_FALSE(LoadWaveformFile(dir.filePath(QStringLiteral("missing.plot")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
