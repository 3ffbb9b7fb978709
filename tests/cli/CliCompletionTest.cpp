// What kesta-cli offers the shell on Tab, word by word; the shell side (readline, quoting, "=")
// is pressed for real by tests/packaging/completion_test.py.
#include "CliCompletion.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* line; // the words after kesta-cli, the last one under the cursor
    QStringList expected;
};

// Splitting on single blanks keeps a trailing blank as an empty last word, so "status
// --temperature " asks for candidates for a fresh, empty word after --temperature rather than for
// completions of --temperature itself.
QStringList Words(const char* line) {
    QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '));
    return words;
}

// Candidates returns this value alone where a file name is expected, as in the "settings program "
// and "capture --text=" cases, instead of listing any files.
const QString kFiles = QString::fromLatin1(CliCompletion::kFiles);

TEST(CliCompletion, OffersWhatTheWordUnderTheCursorMayBe) {
    // Settings are cleared first so that no selection stored by an earlier test changes what is
    // offered; the port variable puts port 29 in the port table, which "--port 29 sta" and "status
    // --port=29" rely on.
    TestEnvironment::ClearSettings();
    qputenv("KESTA_PORT_29", "/dev/null");
    const Case cases[] = {
        // An option and its value before the command do not hide the command.
        {"--port 29 sta", {"status"}},
        {"--units=c", {"--units=cm"}},
        {"status --port=29", {"--port=29"}},
        {"status --temperature ", {"C", "F"}},
        {"change-id --id 3", {"3", "30", "31", "32"}},
        {"change-id 3", {"3", "30", "31", "32"}},
        {"settings p", {"program"}},
        {"settings program ", {kFiles}},
        {"settings program a.txt ", {}},
        {"image dump ", {kFiles}},
        {"waveform echo.plot --csv ", {kFiles}},
        {"waveform echo.plot --zoom ", {}},
        {"capture --text=", {kFiles}},
        {"write Boxcar", {"BoxcarAvg="}},
        {"write boxcaravg=b", {"boxcaravg=Boxcar"}},
        {"write BoxcarAvg=Running Boxcar", {}},
        {"write AverageLen=12", {"AverageLen=128"}},
        {"write Range1=", {}},
        {"write Nothing=", {}},
        {"read LpThresh1 LpThresh",
         {"LpThresh2", "LpThresh3", "LpThresh4", "LpThresh2Time", "LpThresh3Time",
          "LpThresh4Time"}},
        {"search --o", {"--one"}},
        {"search --one --o", {}},
        {"nosuch ", {}},
    };
    // Each line is checked as a whole list, so order matters: "change-id 3" must give "3" first,
    // then 30 to 32.
    for (const Case& c : cases) {
        const QStringList got = CliCompletion::Candidates(Words(c.line));
        EXPECT_EQ(got, c.expected)
            << c.line << " gave " << got.join(QLatin1Char('|')).toStdString();
    }
    // Unset so that port 29 does not show up in later tests' port candidates.
    qunsetenv("KESTA_PORT_29");
}

TEST(CliCompletion, PortNumbersComeFromThePortTable) {
    TestEnvironment::ClearSettings();
    qputenv("KESTA_PORT_31", "/dev/null");
    const QStringList ports = CliCompletion::Candidates(
        {QStringLiteral("status"), QStringLiteral("--port"), QStringLiteral("3")});
    // The port variable adds 31 to the table. Every candidate for the partial word "3" must start
    // with that digit, so nothing unrelated is offered.
    EXPECT_TRUE(ports.contains(QStringLiteral("31"))) << ports.join(QLatin1Char(' ')).toStdString();
    for (const QString& p : ports)
        EXPECT_TRUE(p.startsWith(QLatin1Char('3'))) << p.toStdString();
    const QStringList devices = CliCompletion::Candidates(
        {QStringLiteral("ports"), QStringLiteral("--device"), QStringLiteral("/dev/nu")});
    // "/dev/nu" completes to the device path set for port 31, exactly once.
    EXPECT_EQ(devices, QStringList{QStringLiteral("/dev/null")});
    qunsetenv("KESTA_PORT_31");
}
} // namespace
