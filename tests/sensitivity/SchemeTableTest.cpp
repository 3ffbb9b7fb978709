/*
 * Tests the master table of sensitivity schemes filled by BuildSensitivitySchemes: 72 entries
 * keyed "1" to "72" and grouped by model list, firmware-version list and Plus flag. Non-Plus
 * schemes hold only the seven long-ping thresholds and leave every other field at -1, while Plus
 * schemes set every field to zero or more. Spot checks fix names, including those with inch marks,
 * and selected rows of values column by column. Each test gets a newly built fixture, so an edit
 * made in one test never reaches another.
 */
#include "sensitivity/SchemeTable.h"

#include <QMap>
#include <gtest/gtest.h>
#include <vector>

namespace {

class SchemeTableTest : public ::testing::Test {
protected:
    // Building into an existing collection replaces its contents, as the rebuild test shows, so
    // the fresh fixture holds exactly the full table.
    void SetUp() override { BuildSensitivitySchemes(master); }
    SensitivitySchemes master;
};

TEST_F(SchemeTableTest, SeventyTwoSchemesInKeyOrder) {
    ASSERT_EQ(master.Count(), 72);
    for (int key = 1; key <= 72; ++key) {
        // A scheme can be reached both by integer position and by its string key, and in the
        // master table the two coincide.
        EXPECT_EQ(master.item(key).Key(), QString::number(key));
        EXPECT_EQ(master.item(QString::number(key)).Key(), QString::number(key));
    }
}

TEST_F(SchemeTableTest, RebuildingReplacesTheTable) {
    // item returns a reference, so the rename changes the stored scheme; the rebuild must then
    // restore "Very High" and keep the count at 72 rather than appending.
    master.item(1).SetName("changed");
    BuildSensitivitySchemes(master);
    EXPECT_EQ(master.Count(), 72);
    EXPECT_EQ(master.item(1).Name(), "Very High");
}

TEST_F(SchemeTableTest, GroupsShareModelsVersionsAndPlus) {
    struct Group {
        int firstKey;
        int lastKey;
        const char* models;
        const char* versions;
        bool plus;
    } groups[] = {
        {1, 6, "X-510/210;X-530/210", "1-39", false},
        {7, 12, "X-510/150;X-515/150;X-530/150", "1-39", false},
        {13, 18, "X-510/150;X-515/150;X-530/150", "60+", false},
        {19, 27, "X-510/150;X-515/150;X-530/150", "60+", true},
        {28, 33, "X-510/95;X-530/95;X-515/95", "1-39", false},
        {34, 39, "X-510/95;X-530/95;X-515/95", "60+", false},
        {40, 52, "X-510/95;X-530/95;X-515/95", "60+", true},
        {53, 57, "X-710/160;X-730/160", "60+", false},
        {58, 62, "X-710/160;X-730/160", "60+", true},
        {63, 67, "X-710/95;X-730/95", "60+", false},
        {68, 72, "X-710/95;X-730/95", "60+", true},
    };
    // Model lists are compared as whole strings, so their order matters: the 95 groups list X-530
    // before X-515, unlike the 150 groups.
    for (const Group& g : groups) {
        for (int key = g.firstKey; key <= g.lastKey; ++key) {
            const SensitivityScheme& s = master.item(key);
            EXPECT_EQ(s.ModelNames(), QLatin1String(g.models)) << key;
            EXPECT_EQ(s.FWVersions(), QLatin1String(g.versions)) << key;
            EXPECT_EQ(s.PlusEnabled(), g.plus) << key;
        }
    }
}

TEST_F(SchemeTableTest, SchemesWithoutPlusCarryOnlyTheLongPingThresholds) {
    const std::vector<SchemeField> longPing = {
        SchemeField::LpThresh1,    SchemeField::LpThresh2,     SchemeField::LpThresh3,
        SchemeField::LpThresh4,    SchemeField::LpThresh2Time, SchemeField::LpThresh3Time,
        SchemeField::LpThresh4Time};
    for (const SensitivityScheme& s : master) {
        for (int i = 0; i < kSchemeFieldCount; ++i) {
            const auto f = static_cast<SchemeField>(i);
            // A field is carried when the scheme is Plus or the field is one of the long-ping
            // ones. Carried fields must be zero or more, and all others exactly -1.
            const bool carried = s.PlusEnabled() || std::count(longPing.begin(), longPing.end(), f);
            if (carried)
                EXPECT_GE(s.Field(f), 0) << s.Key().toStdString() << " field " << i;
            else
                EXPECT_EQ(s.Field(f), -1) << s.Key().toStdString() << " field " << i;
        }
    }
}

TEST_F(SchemeTableTest, SpotCheckNamesIncludingInchMarks) {
    const QMap<int, QString> names{
        {1, "Very High"},
        {3, "Normal-High Temperature"},
        {25, "Breather Pipe p/n 730872-1 (A)"},
        {27, QStringLiteral("Quenby 4%1 to 1%1 p/n 4917K23 (A)").arg(QChar('"'))},
        {46, "Metal Bracket"},
        {47, QStringLiteral("Dallow unmodified 2%1 to 1%1 (A)").arg(QChar('"'))},
        {48, QStringLiteral("Reducer 2%1 to 1%1 p/n 740785-1 (A)").arg(QChar('"'))},
        {49, "Stilling Tube p/n 730835-1 (A)"},
        {51, "Breather Pipe p/n 730872-2 (A)"},
        {52, QStringLiteral("Quenby 4%1 to 1%1 p/n 4917K23 (A)").arg(QChar('"'))},
        {55, "Normal"},
        {72, "Very Low"},
    };
    for (auto it = names.begin(); it != names.end(); ++it)
        EXPECT_EQ(master.item(it.key()).Name(), it.value()) << it.key();
    // Counting every double quote across all names catches an inch mark added to or lost from a
    // name that is not spot-checked: the four names with inch marks give eight.
    int quoted = 0;
    for (const SensitivityScheme& s : master)
        quoted += s.Name().count(QChar('"'));
    EXPECT_EQ(quoted, 8); // two inch marks in each of four names
}

TEST_F(SchemeTableTest, SpotCheckLongPingRows) {
    struct Row {
        int key;
        int values[7]; // LpThresh1-4, LpThresh2Time-4Time
    } rows[] = {
        {1, {4, 1, 0, 0, 7500, 42000, 42000}}, {12, {18, 13, 8, 7, 5000, 7500, 20000}},
        {15, {18, 6, 3, 2, 3750, 4375, 5000}}, {33, {14, 11, 8, 5, 4400, 8800, 13250}},
        {34, {4, 1, 0, 0, 3125, 3438, 3750}},  {57, {18, 14, 8, 3, 1300, 1400, 1500}},
        {63, {5, 2, 1, 0, 1250, 2500, 3750}},
    };
    // Columns follow the order LpThresh1 to LpThresh4, then LpThresh2Time to LpThresh4Time,
    // matching the actual array below.
    for (const Row& r : rows) {
        const SensitivityScheme& s = master.item(r.key);
        const int actual[7] = {s.LpThresh1(),    s.LpThresh2(),     s.LpThresh3(),
                               s.LpThresh4(),    s.LpThresh2Time(), s.LpThresh3Time(),
                               s.LpThresh4Time()};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(actual[i], r.values[i]) << "key " << r.key << " column " << i;
    }
}

TEST_F(SchemeTableTest, SpotCheckPlusRows) {
    struct Row {
        int key;
        // The 22 columns follow the accessor order in the actual array: the three LockoutSpTemp
        // values, the short-ping thresholds and times, LockOutLp, the long-ping thresholds and
        // times, AlternateCrossovers, the two gain-switch times and Xmit10V.
        int values[22];
    } rows[] = {
        {21, {57, 59, 61, 10, 6,    3,    2,    2250, 2500, 2750, 1000,
              13, 5,  3,  2,  3750, 4375, 5000, 2,    1000, 2250, 0}},
        {25, {118, 118, 118, 8, 6,    3,    1,    3500, 3750, 4000, 2793,
              13,  8,   3,   1, 5000, 5625, 6250, 2,    2500, 4775, 0}},
        {44, {85, 90, 95, 12, 7,    4,    2,    2000, 2250, 2500, 2300,
              13, 10, 7,  2,  4000, 6000, 8000, 2,    1600, 2500, 0}},
        {50, {135, 135, 135, 18, 8,    3,    1,    2200, 3308, 3675, 2646,
              18,  13,  3,   2,  4594, 6431, 7350, 2,    4704, 9000, 0}},
        {52, {90, 95, 100, 13, 8,    3,    1,    1875, 2646, 3675, 2940,
              13, 8,  3,   1,  4410, 5145, 5880, 2,    5145, 8085, 0}},
        {61, {15, 15, 15, 10, 8,    4,    2,    425, 450, 475, 450,
              16, 12, 6,  2,  1200, 1300, 1400, 2,   0,   550, 0}},
        {68, {55, 55, 55, 6, 4,    2,    1,    919, 1103, 1288, 660,
              5,  2,  1,  0, 1250, 2500, 3750, 2,   882,  1500, 0}},
    };
    for (const Row& r : rows) {
        const SensitivityScheme& s = master.item(r.key);
        const int actual[22] = {
            s.LockoutSpTemp1(),   s.LockoutSpTemp2(), s.LockoutSpTemp3(),      s.SpThresh1(),
            s.SpThresh2(),        s.SpThresh3(),      s.SpThresh4(),           s.SpThresh2Time(),
            s.SpThresh3Time(),    s.SpThresh4Time(),  s.LockOutLp(),           s.LpThresh1(),
            s.LpThresh2(),        s.LpThresh3(),      s.LpThresh4(),           s.LpThresh2Time(),
            s.LpThresh3Time(),    s.LpThresh4Time(),  s.AlternateCrossovers(), s.GainSwitchUsecSp(),
            s.GainSwitchUsecLp(), s.Xmit10V()};
        // The key and column in the message identify the failing cell.
        for (int i = 0; i < 22; ++i)
            EXPECT_EQ(actual[i], r.values[i]) << "key " << r.key << " column " << i;
    }
}

} // namespace
