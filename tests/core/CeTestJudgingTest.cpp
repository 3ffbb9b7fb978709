// The CE test's judging rules, number format and numbered result paths.

#include "core/CeTestJudging.h"
#include "core/CeTestFiles.h"

#include "base/TextFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct JudgeCase {
    int idTag;
    const char* range;
    const char* volts;
    const char* expected;
};

// Each JudgeCase row becomes its own test instance of this parameterized fixture, so one failing
// row does not hide the others.
class JudgeCeSampleTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeCeSampleTest, GivesTheFailureReason) {
    const JudgeCase& c = GetParam();
    // The range and volts go in as text, the same form as the fields of a result line; the
    // streamed message names the row when the check fails.
    EXPECT_EQ(JudgeCeSample(c.idTag, QLatin1String(c.range), QLatin1String(c.volts)),
              QLatin1String(c.expected))
        << "ID " << c.idTag << " range " << c.range << " volts " << c.volts;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, JudgeCeSampleTest,
    ::testing::Values(
        // 14.76 in ± 2.00
        JudgeCase{1, "13.00", "5.00", ""}, JudgeCase{1, "12.50", "5.00", "Range Fail"},
        JudgeCase{1, "17.00", "5.00", "Range Fail"},
        // Exactly at the limits both ends pass; in doubles 16.76 - 14.76 is above 2.
        JudgeCase{1, "12.76", "5.00", ""}, JudgeCase{1, "16.76", "5.00", ""},
        JudgeCase{1, "12.75", "5.00", "Range Fail"}, JudgeCase{1, "16.77", "5.00", "Range Fail"},
        // 5.00 V ± 2.00, the same way.
        JudgeCase{1, "14.76", "3.00", ""}, JudgeCase{8, "14.76", "7.00", ""},
        JudgeCase{1, "14.76", "2.99", "Voltage Fail"},
        JudgeCase{8, "14.76", "7.01", "Voltage Fail"},
        // A range failure is not judged for volts as well.
        JudgeCase{1, "12.50", "0.00", "Range Fail"},
        // ID tag 9 and above have no instrument channel: never a voltage failure.
        JudgeCase{9, "14.76", "", ""}, JudgeCase{9, "14.76", "0.00", ""},
        JudgeCase{32, "13.00", "9.99", ""}, JudgeCase{32, "17.00", "", "Range Fail"},
        // A text that is no number cannot pass.
        JudgeCase{1, "", "5.00", "Range Fail"}, JudgeCase{2, "14.76", "", "Voltage Fail"},
        JudgeCase{2, "14.76", "x", "Voltage Fail"}));

// The cases show half-up rounding to two places, and a negative value that rounds to zero loses
// its minus sign while -1.5 keeps it.
TEST(FormatCeNumber, TwoDecimalsAndAtLeastOneDigitBeforeThePoint) {
    const std::pair<double, const char*> cases[] = {
        {14.7578125, "14.76"}, {0.0, "0.00"},   {0.004, "0.00"},
        {-0.004, "0.00"},      {4.995, "5.00"}, {123.456, "123.46"},
        {1000.5, "1000.50"},   {-1.5, "-1.50"}, {0.5, "0.50"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(FormatCeNumber(v), QLatin1String(text)) << v;
}

// Each test gets a fresh temporary directory, so no numbered file from another test can take a
// number; base is the unnumbered result name.
class NextOutputFilePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.filePath(QStringLiteral("TolvoSensorsCeTest.csv"));
    }
    // An empty file is enough to mark its number as taken.
    void Touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Builds the expected numbered name with the number padded to three digits, for example 1
    // gives TolvoSensorsCeTest-001.csv.
    QString Numbered(int n) const {
        return dir.filePath(
            QStringLiteral("TolvoSensorsCeTest-%1.csv").arg(n, 3, 10, QLatin1Char('0')));
    }
    QTemporaryDir dir;
    QString base;
};

TEST_F(NextOutputFilePathTest, TakesTheFirstFreeNumber) {
    bool found = false;
    // The base file does not exist here, yet the first path offered is -001, not the bare name.
    EXPECT_EQ(NextOutputFilePath(base, &found), Numbered(1));
    EXPECT_TRUE(found);
    Touch(Numbered(1));
    EXPECT_EQ(NextOutputFilePath(base, &found), Numbered(2));
    // A gap is filled before a higher number.
    Touch(Numbered(3));
    // The found pointer is optional, so it is left out here.
    EXPECT_EQ(NextOutputFilePath(base), Numbered(2));
    Touch(Numbered(2));
    EXPECT_EQ(NextOutputFilePath(base), Numbered(4));
}

// Only the file name's last dot counts: a dot in a folder such as Ce.Test or a.b is ignored, and a
// name with no dot gets the number at its end.
TEST_F(NextOutputFilePathTest, SplitsAtTheLastDotOfTheFileName) {
    EXPECT_EQ(NextOutputFilePath(QStringLiteral("C:\\CeTest\\TolvoSensorsCeTest.csv")),
              QStringLiteral("C:\\CeTest\\TolvoSensorsCeTest-001.csv"));
    EXPECT_EQ(NextOutputFilePath(QStringLiteral("C:\\Ce.Test\\results")),
              QStringLiteral("C:\\Ce.Test\\results-001"));
    EXPECT_EQ(NextOutputFilePath(dir.filePath(QStringLiteral("a.b/run.1.csv"))),
              dir.filePath(QStringLiteral("a.b/run.1-001.csv")));
}

TEST_F(NextOutputFilePathTest, AllTakenGivesNoPathAndAnErrorLogLine) {
    // Three digits allow 001 to 999, so with all of them taken no name is left.
    for (int n = 1; n <= 999; ++n)
        Touch(Numbered(n));
    // The log is removed first so that exactly one line can come from the call below.
    QFile::remove(CeErrorLogPath());
    // found starts true so that the test sees the call set it to false.
    bool found = true;
    EXPECT_TRUE(NextOutputFilePath(base, &found).isEmpty());
    EXPECT_FALSE(found);
    const QStringList log = TextFile::ReadLines(CeErrorLogPath());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(
        log[0].endsWith(QLatin1String(" NextOutputFilePath couldn't find an available Path")))
        << log[0].toStdString();
}

TEST(CeTimeStamp, DateAndTimeWithSecondsJoinedByOneSpace) {
    // A fixed date and time keeps the stamp repeatable; only the locale's date format can vary.
    const QDateTime a(QDate(2026, 3, 14), QTime(9, 26, 53));
    const QString stamp = CeTimeStamp(a);
    // The date in the system locale's short format comes first, followed by exactly one space
    // before the time.
    EXPECT_TRUE(stamp.startsWith(QLocale::system().toString(a.date(), QLocale::ShortFormat) +
                                 QLatin1Char(' ')))
        << stamp.toStdString();
    EXPECT_FALSE(stamp.contains(QLatin1Char(','))); // one CSV field
    // A doubled space would show up as an uneven stamp in the result file.
    EXPECT_FALSE(stamp.contains(QStringLiteral("  ")));
    // One sample a second: the seconds must show.
    EXPECT_NE(CeTimeStamp(a.addSecs(1)), stamp);
}

} // namespace
