/*
 * Checks ProcessCommandLineOptions, which turns a "/"-separated keyword line into RunOptions
 * flags. Also checks CommandLineFromArguments, which builds such a line from separate arguments.
 * Keywords match whole and in any case, spaces around them are dropped, unknown words are ignored,
 * and a quoted leading path becomes launchPath. The factory keyword is read from the settings
 * store, so each test that depends on it clears the store first.
 */
#include "core/RunOptions.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
struct OptionCase {
    const char* line;
    bool oneSensor, noTimeout, factory, monitor;
    int diagnostics;
    const char* launchPath;
};

class OptionParsing : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionParsing, SetsExactlyTheNamedFlags) {
    TestEnvironment::ClearSettings();
    const OptionCase c = GetParam();
    const RunOptions o = ProcessCommandLineOptions(QString::fromUtf8(c.line));
    EXPECT_EQ(o.oneSensor, c.oneSensor);
    EXPECT_EQ(o.noTimeout, c.noTimeout);
    EXPECT_EQ(o.factoryMode, c.factory);
    EXPECT_EQ(o.monitorSerial, c.monitor);
    EXPECT_EQ(o.diagnosticsCode, c.diagnostics);
    EXPECT_EQ(o.launchPath, QString::fromUtf8(c.launchPath));
}

// "ONE SENSOR" and "ONESENSORS" set nothing, since only the spaces around a keyword are trimmed. A
// DiagnosticCode without a number does not undo an earlier one, so "2" then "X" leaves 2. Slashes
// inside the quoted path belong to the path, not to the keywords.
INSTANTIATE_TEST_SUITE_P(
    Lines, OptionParsing,
    ::testing::Values(OptionCase{"/onesensor/NOTIMEOUT", true, true, false, false, 0, ""},
                      OptionCase{"ONESENSOR", true, false, false, false, 0, ""},
                      OptionCase{"/ONE SENSOR", false, false, false, false, 0, ""},
                      OptionCase{"/  onesensor  / notimeout ", true, true, false, false, 0, ""},
                      OptionCase{"/5206839174", false, false, true, false, 0, ""},
                      OptionCase{"/monitorserialcomm", false, false, false, true, 0, ""},
                      OptionCase{"/DiagnosticCode3", false, false, false, false, 3, ""},
                      OptionCase{"/DiagnosticCode2/DiagnosticCodeX", false, false, false, false, 2,
                                 ""},
                      OptionCase{"/DiagnosticCodeX", false, false, false, false, 0, ""},
                      OptionCase{"/unknown/ONESENSORS", false, false, false, false, 0, ""},
                      OptionCase{"\"C:\\data\\echo.dat\" /ONESENSOR", true, false, false, false, 0,
                                 "C:\\data\\echo.dat"},
                      OptionCase{"\"/home/u/echo.dat\" /ONESENSOR", true, false, false, false, 0,
                                 "/home/u/echo.dat"}));

TEST(RunOptions, EveryKeywordHasItsFlag) {
    TestEnvironment::ClearSettings();
    // KVZ sets printVariant, and the other keywords set their flags alongside it, while oneSensor
    // stays off.
    const RunOptions o = ProcessCommandLineOptions(
        "/CALTEMPERATURE/CHANGEEEPROM/COPYBOOTLOADEREXE/DEBUGMESSAGES/KVZ");
    EXPECT_TRUE(o.temperatureCalibration);
    EXPECT_TRUE(o.changeEeprom);
    EXPECT_TRUE(o.copyBootloader);
    EXPECT_TRUE(o.debugMessages);
    EXPECT_TRUE(o.printVariant);
    EXPECT_FALSE(o.oneSensor);
}

TEST(RunOptions, FactoryKeywordComesFromTheSettingsStore) {
    TestEnvironment::ClearSettings();
    {
        QSettings s("Kesta", "Kesta");
        s.setValue("Access/FactoryCode", "Sesame42");
    }
    // The stored keyword is matched case-insensitively, and the built-in one stops working.
    EXPECT_TRUE(ProcessCommandLineOptions("/sesame42").factoryMode);
    EXPECT_FALSE(ProcessCommandLineOptions("/5206839174").factoryMode);
    // Cleared again so later tests get the built-in keyword back.
    TestEnvironment::ClearSettings();
}

TEST(RunOptions, ArgumentsNamingAFileAreQuoted) {
    const QString file = TestEnvironment::Root() + "/wave.dat";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The file argument is wrapped in quotes so a path with slashes survives the round trip
    // through ProcessCommandLineOptions.
    const QString line = CommandLineFromArguments({file, "/ONESENSOR"});
    EXPECT_EQ(line, '"' + file + "\" /ONESENSOR");
    const RunOptions o = ProcessCommandLineOptions(line);
    EXPECT_EQ(o.launchPath, file);
    EXPECT_TRUE(o.oneSensor);
}
} // namespace
