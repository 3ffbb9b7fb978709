/*
 * Checks the program's information requests and its usage text. It covers which command lines ask
 * for usage or the version instead of a run, and that every option the usage lists is accepted by
 * ProcessCommandLineOptions. It also checks that the factory keyword stays out of the text, and
 * how ManualFolder picks the manual the text points to. Tests that read the settings store clear
 * it first, so each one starts from the built-in keyword.
 */
#include "core/ProgramInfo.h"
#include "core/AccessCodes.h"
#include "core/ManualFolder.h"
#include "core/RunOptions.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using Request = ProgramInfo::Request;

struct RequestCase {
    QStringList arguments;
    Request expected;
};

// Only a whole argument equal to "--help", "-h" or "--version" counts, and usage wins over the
// version whatever the order. Words starting with "/", longer words and quoted paths that contain
// "--help" all stay runs.
TEST(ProgramInfo, OnlyTheDashedWordsAskForInformation) {
    const RequestCase cases[] = {
        {{}, Request::Run},
        {{"--help"}, Request::Usage},
        {{"-h"}, Request::Usage},
        {{"--version"}, Request::Version},
        {{"/ONESENSOR", "--version"}, Request::Version},
        {{"--version", "--help"}, Request::Usage},
        // the "/" options keep their meaning: these are runs
        {{"/ONESENSOR/NOTIMEOUT"}, Request::Run},
        {{"/HELP"}, Request::Run},
        {{"/--help"}, Request::Run},
        {{"--helpme"}, Request::Run},
        {{"\"/home/u/--help.plot\""}, Request::Run},
        {{"/home/u/echo.plot", "/ONESENSOR"}, Request::Run},
    };
    for (const RequestCase& c : cases)
        EXPECT_EQ(ProgramInfo::RequestOf(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
}

TEST(ProgramInfo, VersionLineNamesTheProgramAndItsVersion) {
    EXPECT_EQ(ProgramInfo::VersionLine(), "kesta 2.05");
}

// A run option's flags as one comparable tuple.
auto Flags(const RunOptions& o) {
    // launchPath is left out, so two options that differ only in the file they launch compare
    // equal.
    return std::make_tuple(o.temperatureCalibration, o.oneSensor, o.factoryMode, o.noTimeout,
                           o.changeEeprom, o.copyBootloader, o.debugMessages, o.printVariant,
                           o.monitorSerial, o.diagnosticsCode);
}

// Takes the lines between the "Options follow" heading and the factory paragraph and drops the
// heading with mid(1). Each line's first word is fed back as "/keyword", so a listed keyword the
// parser ignores yields default flags and fails. The "<n>" placeholder becomes 1 so a numbered
// keyword parses.
TEST(ProgramInfo, EveryOptionTheUsageListsIsOneTheCommandLineTakes) {
    TestEnvironment::ClearSettings();
    const QString usage = ProgramInfo::UsageText(QString());
    const qsizetype from = usage.indexOf("Options follow");
    const qsizetype to = usage.indexOf("The factory keyword");
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    const QStringList lines = usage.mid(from, to - from).split('\n', Qt::SkipEmptyParts).mid(1);
    // Adding or removing an option in the usage means updating this count.
    ASSERT_EQ(lines.size(), 9);
    const auto nothing = Flags(RunOptions{});
    for (const QString& line : lines) {
        QString keyword = line.trimmed().section(' ', 0, 0);
        ASSERT_FALSE(keyword.isEmpty()) << line.toStdString();
        keyword.replace("<n>", "1");
        EXPECT_NE(Flags(ProcessCommandLineOptions('/' + keyword)), nothing)
            << "listed but not taken: " << keyword.toStdString();
    }
}

TEST(ProgramInfo, UsageNeverShowsTheFactoryKeyword) {
    TestEnvironment::ClearSettings();
    const QString code = AccessCodes::FactoryCode();
    ASSERT_FALSE(code.isEmpty());
    // Compared case-insensitively, since the command line takes the keyword in any case.
    EXPECT_FALSE(ProgramInfo::UsageText(QString()).contains(code, Qt::CaseInsensitive));
}

TEST(ProgramInfo, UsageSaysHowFactoryModeIsEnteredAndWhereTheKeywordLives) {
    TestEnvironment::ClearSettings();
    // A site's own keyword is as secret as the default.
    QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta"))
        .setValue(QStringLiteral("Access/FactoryCode"), QStringLiteral("Site42Bench"));
    // The stored value replaces the built-in keyword, so the usage must hide this one too.
    ASSERT_EQ(AccessCodes::FactoryCode(), QStringLiteral("Site42Bench"));
    const QString usage = ProgramInfo::UsageText(QString());
    EXPECT_TRUE(usage.contains("kesta /<factory keyword>")) << usage.toStdString();
    EXPECT_TRUE(usage.contains("supplied with the factory bench")) << usage.toStdString();
    EXPECT_TRUE(usage.contains("\"FactoryCode\"")) << usage.toStdString();
    EXPECT_FALSE(usage.contains("Site42Bench", Qt::CaseInsensitive));
    // Cleared again so the stored keyword does not reach later tests.
    TestEnvironment::ClearSettings();
}

TEST(ProgramInfo, UsageNamesTheManualWhereItWasFound) {
    EXPECT_TRUE(ProgramInfo::UsageText("/opt/k/share/kesta/manual")
                    .contains("Help > Help system, or /opt/k/share/kesta/manual/index.md"));
    // With no folder, the text says the manual was not found rather than naming a path.
    EXPECT_TRUE(ProgramInfo::UsageText(QString()).contains("manual was not found"));
}

// Writes an empty index page into folder.
void PutIndex(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + "/index.md");
    // Opening for writing creates the empty file, which closes when f leaves scope. As the helper
    // returns void, a failed ASSERT only leaves the helper, not the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(ManualFolder, InstalledBesideTheProgramFirstThenTheSourceTree) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath("usr/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // A program without an installed manual (the build tree) shows the sources' manual.
    ASSERT_TRUE(QFile::exists(ManualFolder::SourceFolder() + "/index.md"))
        << "the repository's manual: " << ManualFolder::SourceFolder().toStdString();
    // With prefix/usr/bin as the program folder, Find looks in prefix/usr/share/kesta/manual
    // first. Otherwise it falls back to the source tree's manual, returned in cleaned form.
    EXPECT_EQ(ManualFolder::Find(bin), QDir::cleanPath(ManualFolder::SourceFolder()));
    // A folder without the index page is not the manual.
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("usr/share/kesta/manual")));
    EXPECT_EQ(ManualFolder::Find(bin), QDir::cleanPath(ManualFolder::SourceFolder()));
    PutIndex(prefix.filePath("usr/share/kesta/manual"));
    EXPECT_EQ(ManualFolder::Find(bin), prefix.filePath("usr/share/kesta/manual"));
}
} // namespace
