// The firmware tool's command line, its reports, and putting the development copy in place.
#include "core/BootloaderTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Reads the whole file, or gives an empty array if it cannot be opened.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Succeeds only if the file opens and every byte is written, so a short write counts as a failure.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(BootloaderTool, ArgumentsNameThePortAndInFactoryModeTheFactoryCode) {
    // The title argument uses the first five characters of the running application's name, so the
    // expectation holds whatever that name is.
    const QString title = QStringLiteral("AppTitle=") + QCoreApplication::applicationName().left(5);
    // Outside factory mode the arguments are the port, CloseWhenDone and the title. Factory mode
    // puts a FACTORY argument and LogErrors between the last two.
    EXPECT_EQ(BootloaderTool::Arguments(3, false), QStringList({"COM3", "CloseWhenDone", title}));
    EXPECT_EQ(BootloaderTool::Arguments(12, true),
              QStringList({"COM12", "CloseWhenDone", "FACTORY5206839174", "LogErrors", title}));

    // The factory argument follows the setting, not a key of its own.
    QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta"))
        .setValue(QStringLiteral("Access/FactoryCode"), QStringLiteral("777"));
    // The arguments are read before the setting is removed, so tests that run afterwards see the
    // default factory argument again.
    const QStringList changed = BootloaderTool::Arguments(1, true);
    QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta"))
        .remove(QStringLiteral("Access/FactoryCode"));
    // Index 2 is the factory argument, after the port and CloseWhenDone.
    EXPECT_EQ(changed.at(2), "FACTORY777");
}

TEST(BootloaderTool, ReportsReadAsProgressOrResult) {
    using Kind = BootloaderTool::Report::Kind;
    // Codes are read after trimming. 1 to 100 are progress percentages, 101 means programmed
    // (100%), 102 means failed, and anything else means not started.
    const struct {
        const char* code;
        Kind kind;
        int percent;
    } cases[] = {
        {"0", Kind::NotStarted, 0},     {"", Kind::NotStarted, 0},    {"x", Kind::NotStarted, 0},
        {"1", Kind::Progress, 1},       {" 85 ", Kind::Progress, 85}, {"100", Kind::Progress, 100},
        {"101", Kind::Programmed, 100}, {"102", Kind::Failed, 0},     {"103", Kind::NotStarted, 0},
    };
    for (const auto& c : cases) {
        const BootloaderTool::Report r = BootloaderTool::ReadReport(QString::fromLatin1(c.code));
        EXPECT_EQ(r.kind, c.kind) << c.code;
        EXPECT_EQ(r.percent, c.percent) << c.code;
    }
}

// The tool reports 10, 45, 85, 100: every second until it starts, then every 3 s, then every
// 0.8 s from 85 on.
TEST(BootloaderTool, ReportsAreReadMoreOftenNearTheEnd) {
    int interval = 1000;
    QList<int> seen;
    // Traced: "0" and "0" keep 1000, "10" and "45" give 3000, and "85" gives 800. "100" and then
    // "50" stay at 800, so an interval of 800 is kept even when a later report drops below 85.
    for (const char* code : {"0", "0", "10", "45", "85", "100", "50"}) {
        interval = BootloaderTool::NextPollMs(
            interval, BootloaderTool::ReadReport(QString::fromLatin1(code)));
        seen << interval;
    }
    EXPECT_EQ(seen, QList<int>({1000, 1000, 3000, 3000, 800, 800, 800}));
}

TEST(BootloaderTool, AFailedCopyOfTheDevelopmentToolKeepsTheOldOne) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Bootloader"));
    ASSERT_TRUE(Write(target, "old tool"));
    QString error;
    // A missing source must fail, fill in the error and leave the old target byte for byte.
    EXPECT_FALSE(BootloaderTool::CopyDevelopmentCopy(dir.filePath(QStringLiteral("missing")),
                                                     target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Bytes(target), "old tool");

    const QString source = dir.filePath(QStringLiteral("new build"));
    ASSERT_TRUE(Write(source, "new tool"));
    EXPECT_TRUE(BootloaderTool::CopyDevelopmentCopy(source, target, &error)) << error.toStdString();
    EXPECT_EQ(Bytes(target), "new tool");
    // The copy must be executable by its owner.
    EXPECT_TRUE(QFile::permissions(target) & QFileDevice::ExeOwner);
    // Only the source and the target remain, so the copy leaves no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary left behind";
}
} // namespace
