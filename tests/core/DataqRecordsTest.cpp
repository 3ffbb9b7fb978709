// The instrument's "sc" records and the average of a reading.

#include "core/DataqModule.h"

#include <gtest/gtest.h>

namespace {

QByteArray Records(const QList<const char*>& readings) {
    QByteArray out;
    for (const char* r : readings)
        out += QByteArray("sc") + r;
    return out;
}

TEST(ParseDataqRecords, ReadsSevenCharactersAfterEachMarkerBehindTheEchoes) {
    const QByteArray buffer = "slist 0 x200\rsrate 750\rstart\r" +
                              Records({"+4.9922", "+4.9931", "-0.0012", "+10.000", " 5.0000"});
    const QList<double> n = ParseDataqRecords(buffer);
    EXPECT_EQ(n, (QList<double>{4.9922, 4.9931, -0.0012, 10.0, 5.0}));
}

TEST(ParseDataqRecords, KeepsAtMostTwentyOneNumbers) {
    QList<const char*> many;
    for (int i = 0; i < 30; ++i)
        many << "+1.0000";
    EXPECT_EQ(ParseDataqRecords(Records(many)).size(), 21);
}

TEST(ParseDataqRecords, SkipsWhatIsNoReading) {
    // A marker followed by noise, a marker inside noise, numbers no instrument sends and a record
    // cut off by the end of the buffer are no readings; the next good record still counts.
    const QByteArray buffer = "sc+4.99xxsc+1.0000" // noise, then a good one after the marker
                              "scsc+2.0000"        // a marker right before a record
                              "sc+nan000sc1e+0005sc+1.2.30"
                              "sc   +3.0" // blanks pad a short one
                              "sc+4.00";  // cut off
    EXPECT_EQ(ParseDataqRecords(buffer), (QList<double>{1.0, 2.0, 3.0}));
    EXPECT_TRUE(ParseDataqRecords("").isEmpty());
    EXPECT_TRUE(ParseDataqRecords("scscscscscsc").isEmpty());
}

TEST(DataqAverage, AveragesTheThirdToTheSeventhByHowManyThereAre) {
    struct Case {
        QList<double> numbers;
        std::optional<double> average;
        int used;
    };
    const Case cases[] = {
        // The first two scans are left out; at most five are averaged.
        {{9, 9, 1, 2, 3, 4, 5}, 3.0, 5},
        {{9, 9, 1, 2, 3, 4, 5, 100, 100, 100, 100}, 3.0, 5},
        // Fewer: divided by how many were read, not by five.
        {{9, 9, 4, 6}, 5.0, 2},
        {{9, 9, 4.5}, 4.5, 1},
        {{9, 9}, std::nullopt, 0},
        {{}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        int used = -1;
        const std::optional<double> got = DataqAverage(c.numbers, &used);
        EXPECT_EQ(used, c.used);
        ASSERT_EQ(got.has_value(), c.average.has_value());
        if (got)
            EXPECT_DOUBLE_EQ(*got, *c.average);
    }
}

TEST(DataqModule, ScanListNamesGainAndChannelInThreeHexDigits) {
    EXPECT_EQ(DataqModule::ScanListCommand(0, 2), QStringLiteral("slist 0 x200"));
    EXPECT_EQ(DataqModule::ScanListCommand(7, 2), QStringLiteral("slist 0 x207"));
    EXPECT_EQ(DataqModule::ScanListCommand(0, 0), QStringLiteral("slist 0 x000"));
    EXPECT_EQ(DataqModule::ScanListCommand(11, 1), QStringLiteral("slist 0 x10B"));
    EXPECT_EQ(DataqModule::ScanListCommand(15, 16), QStringLiteral("slist 0 x00F"));
}

} // namespace
