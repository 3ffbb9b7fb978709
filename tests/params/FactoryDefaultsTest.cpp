/*
 * Checks the factory-defaults lookup that turns a sensor's stored part number into a row of
 * default settings. PartNumberText formats the number, FindDefaultsRow matches text against each
 * row's patterns, and DefaultsForRow returns that row's values. LoadDefaultsForSensor chains
 * these, writes into the caller's DisplayDefaults and reports failure through a callback.
 * ToDisplayDefaults splits the digital-output bits into display states.
 */
#include "params/FactoryDefaults.h"
#include "params/FactoryDefaultsTable.h"
#include "params/PartNumberText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The last three digits follow a dash, padded with spaces to three places, so 5 gives "-  5" and
// 601 gives "-601" with nothing before the dash. Bit 31 plays no part: 730862623 with 0x80000000
// added still prints 730862-623.
TEST(PartNumberText, SplitsBeforeTheLastThreeDigits) {
    struct Case {
        int64_t stored;
        const char* text;
    } cases[] = {
        {730862623, "730862-623"},
        {730862623LL | 0x80000000LL, "730862-623"}, // top bit is a flag, not part of the number
        {2147483647, "Unavailable"},
        {0xFFFFFFFFLL, "Unavailable"},
        {-1, "Unavailable"}, // the same four bytes read as a signed number
        {2147483646, "2147483-646"},
        {70601, "70-601"},
        {1234, "1-234"},
        {601, "-601"},
        {5, "-  5"},
        {0, "-  0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartNumberText(c.stored), QLatin1String(c.text)) << c.stored;
}

// SkipEmptyParts on the actual text lets the table put several spaces between patterns.
// ASSERT_TRUE ends the test before a missing row is dereferenced.
TEST(FactoryDefaults, SpotCheckRowsAgainstTheTable) {
    struct Row {
        int row;
        const char* patterns;
        int range1, range2, output1, output2, noEcho, manualTemperature, pingInterval;
    } rows[] = {
        {21, "730862-6xx 730853-6xx 730857-6xx", 128, 7680, 1000, 10000, 10250, 143, 250000},
        {24, "730865-6xx 730850-6xx 730854-6xx", 512, 19968, 4000, 20000, 20500, 143, 125000},
        {29, "730821-6xx", 512, 10752, 1000, 10000, 10250, 119, 250000},
        {30, "730842-6xx", 1024, 19968, 1000, 10000, 10250, 119, 125000},
        {33, "730870-601", 512, 13824, 1000, 10000, 10250, 143, 250000},
        {34, "730862-5xx 730853-5xx 730857-5xx 730840-5xx", 128, 7680, 1000, 10000, 10250, 143,
         250000},
        {41, "730861-5xx 730869-5xx 730890-5xx", 1536, 19968, 4000, 20000, 20500, 143, 125000},
        {45, "730867-6xx", 512, 13824, 4000, 20000, 20500, 143, 250000},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DefaultsPatternText(r.row).split(' ', Qt::SkipEmptyParts),
                  QString::fromLatin1(r.patterns).split(' '))
            << r.row;
        const auto d = DefaultsForRow(r.row);
        ASSERT_TRUE(d) << r.row;
        EXPECT_EQ(d->range1, r.range1) << r.row;
        EXPECT_EQ(d->range2, r.range2) << r.row;
        EXPECT_EQ(d->output1, r.output1) << r.row;
        EXPECT_EQ(d->output2, r.output2) << r.row;
        EXPECT_EQ(d->noEchoOutput, r.noEcho) << r.row;
        EXPECT_EQ(d->manualTemperature, r.manualTemperature) << r.row;
        EXPECT_EQ(d->pingInterval, r.pingInterval) << r.row;
    }
}

// Rows run 21 to 45 with no gaps, so the counter ends at 46. Any number outside that span,
// including 0, gives an empty result.
TEST(FactoryDefaults, TableHasRows21To45InOrder) {
    int expected = 21;
    for (const DefaultsRow& r : DefaultsRows())
        EXPECT_EQ(r.row, expected++);
    EXPECT_EQ(expected, 46);
    EXPECT_FALSE(DefaultsForRow(20));
    EXPECT_FALSE(DefaultsForRow(46));
    EXPECT_FALSE(DefaultsForRow(0));
}

// Three values follow the ranges in every row: the close setpoint equals range1, and both the far
// setpoint and the user maximum range equal range2.
TEST(FactoryDefaults, EveryRowSharesTheCommonValues) {
    for (int row = 21; row <= 45; ++row) {
        const auto d = DefaultsForRow(row);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->selfHeatAdjDisabled, 0);
        EXPECT_TRUE(d->userDescription.isEmpty());
        EXPECT_EQ(d->closeSetpoint, d->range1) << row;
        EXPECT_EQ(d->farSetpoint, d->range2) << row;
        EXPECT_EQ(d->userMaxRange, d->range2) << row;
        EXPECT_EQ(d->outputMode, 0);
        EXPECT_EQ(d->digitalOutputs, 0);
        EXPECT_EQ(d->hysteresis, 5);
        EXPECT_EQ(d->averageLength, 0);
        EXPECT_EQ(d->averageType, 1);
        EXPECT_EQ(d->noEchoTimeout, 1);
        EXPECT_EQ(d->triggerMode, 0);
        EXPECT_EQ(d->temperatureCompensation, 0);
        EXPECT_EQ(d->minRangeEnabled, 1);
        EXPECT_EQ(d->spare1, 0);
        EXPECT_EQ(d->spare2, 0);
    }
}

// A prefix matches when it occurs in a row's pattern text, so "730870-6" finds "730870-601" in row
// 33 and "730870-5" finds nothing. When two rows match, as 25 and 44 do, the later is returned; no
// match gives 0.
TEST(FactoryDefaults, RowChoiceByPrefix) {
    struct Case {
        const char* prefix;
        int row;
    } cases[] = {
        {"730862-6", 21}, {"730853-5", 34}, {"730840-5", 34}, {"730885-6", 25},
        {"730866-6", 44}, // rows 25 and 44: the later wins
        {"730867-6", 45}, {"730866-5", 42}, {"730867-5", 43}, {"730870-6", 33},
        {"730821-6", 29}, {"730890-5", 41}, {"730862-7", 0},  {"730870-5", 0},
        {"123456-6", 0},  {"70-601", 33}, // shorter texts are looked for whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindDefaultsRow(QLatin1String(c.prefix)), c.row) << c.prefix;
}

// Holds what one load produced: the result, the defaults after the call, and each callback message
// in order.
struct LoadResult {
    bool found;
    DisplayDefaults defaults;
    QStringList messages;
};

// Starting from before lets a failed load show that the caller's defaults were left untouched.
LoadResult Load(int64_t storedPartNumber, const DisplayDefaults& before = {}) {
    LoadResult r{false, before, {}};
    r.found = LoadDefaultsForSensor(storedPartNumber, r.defaults,
                                    [&](const QString& m) { r.messages << m; });
    return r;
}

// Only the first eight characters decide the row, so 730870655, formatted 730870-655, reaches row
// 33 through 730870-6.
TEST(FactoryDefaults, LoadFindsTheRowForAPartNumber) {
    struct Case {
        int64_t partNumber;
        int range1;
        int range2;
        int output2;
    } cases[] = {
        {730866612, 512, 13824, 10000},  // row 44
        {730870655, 512, 13824, 10000},  // row 33 through the eight-character prefix
        {730862623, 128, 7680, 10000},   // row 21
        {730861501, 1536, 19968, 20000}, // row 41
        {730842600LL | 0x80000000LL, 1024, 19968, 10000}, // row 30, flag bit set
    };
    for (const auto& c : cases) {
        const LoadResult r = Load(c.partNumber);
        EXPECT_TRUE(r.found) << c.partNumber;
        EXPECT_TRUE(r.messages.isEmpty()) << c.partNumber;
        EXPECT_EQ(r.defaults.values.range1, c.range1) << c.partNumber;
        EXPECT_EQ(r.defaults.values.range2, c.range2) << c.partNumber;
        EXPECT_EQ(r.defaults.values.output2, c.output2) << c.partNumber;
    }
}

// An Unavailable value, a family with no row and a short number all fail alike: false, one fixed
// message, and defaults equal to before, display states included.
TEST(FactoryDefaults, UnknownOrUnavailablePartNumbersReportAndKeepTheDefaults) {
    DisplayDefaults before;
    before.values.range1 = 4321;
    before.closeState = true;
    for (int64_t partNumber :
         {int64_t{2147483647}, int64_t{0xFFFFFFFF}, int64_t{730999123}, int64_t{123}}) {
        const LoadResult r = Load(partNumber, before);
        EXPECT_FALSE(r.found) << partNumber;
        EXPECT_EQ(r.messages, QStringList({"Part Number Not Found for Defaults"})) << partNumber;
        EXPECT_EQ(r.defaults, before) << partNumber;
    }
}

// Bit 0x10 sets close, 0x02 far and 0x01 no-echo. Bits 0x04 and 0x08 choose the mid zone: 0x04
// alone gives 1, and 0x08 gives 2 whether or not 0x04 is set, as 0x0C shows. The settings are
// passed through unchanged.
TEST(FactoryDefaults, DigitalOutputsSplitIntoStates) {
    struct Case {
        int bits;
        bool close, far, noEcho;
        int mid;
    } cases[] = {
        {0x00, false, false, false, 0}, {0x10, true, false, false, 0},
        {0x02, false, true, false, 0},  {0x01, false, false, true, 0},
        {0x04, false, false, false, 1}, {0x08, false, false, false, 2},
        {0x0C, false, false, false, 2}, {0x1F, true, true, true, 2},
    };
    for (const auto& c : cases) {
        DefaultSettings d;
        d.digitalOutputs = c.bits;
        const DisplayDefaults shown = ToDisplayDefaults(d);
        EXPECT_EQ(shown.closeState, c.close) << c.bits;
        EXPECT_EQ(shown.farState, c.far) << c.bits;
        EXPECT_EQ(shown.noEchoState, c.noEcho) << c.bits;
        EXPECT_EQ(shown.midZone, c.mid) << c.bits;
        EXPECT_EQ(shown.values, d);
    }
}

} // namespace
