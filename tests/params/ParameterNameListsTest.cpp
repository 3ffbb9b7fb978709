/*
 * Checks the per-model parameter name lists. NameListNumberForModel maps a model code and firmware
 * number to one of 13 lists, ParameterNameList returns a list's names in order, and
 * GetParameterNamesForModel puts the chosen list into the caller's list. Every listed name must
 * resolve through the catalogue. AddNamesFromList and the Collection helpers are list utilities
 * with 1-based positions.
 */
#include "params/ParameterNameLists.h"
#include "params/CollectionUtilities.h"
#include "params/ParameterCatalogue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ParameterModule::NameListNumberForModel;
using ParameterModule::ParameterNameList;

// In these cases, firmware numbers outside a code's known versions, including 0 and negatives,
// give that code's newest list: code 102 with 60 or -1 gives 12, and code 100 with 0 gives 2. Code
// 102 with firmware 20 returns to list 8. Codes with no list, such as 103 and 143, give 0.
TEST(ParameterNameLists, ListChoiceByCodeAndFirmware) {
    struct Case {
        int code;
        int firmware;
        int list;
    } cases[] = {
        {100, 1, 1},   {100, 4, 1},  {100, 5, 2},   {100, 0, 2},   {100, 61, 2},  {100, -3, 2},
        {101, 1, 1},   {101, 2, 3},  {101, 5, 3},   {101, 6, 4},   {101, 7, 5},   {101, 8, 5},
        {101, 9, 12},  {101, 0, 12}, {102, 1, 1},   {102, 2, 1},   {102, 3, 3},   {102, 11, 3},
        {102, 12, 4},  {102, 13, 6}, {102, 15, 6},  {102, 16, 7},  {102, 17, 8},  {102, 18, 9},
        {102, 19, 10}, {102, 20, 8}, {102, 21, 12}, {102, 60, 12}, {102, -1, 12}, {104, 3, 13},
        {105, 70, 13}, {106, 1, 12}, {107, 60, 12}, {146, 0, 12},  {147, 99, 12}, {140, 1, 3},
        {140, 70, 3},  {141, 1, 3},  {141, 2, 3},   {141, 3, 5},   {141, 4, 12},  {142, 2, 3},
        {142, 3, 4},   {142, 4, 11}, {142, 5, 12},  {142, 0, 12},  {103, 5, 0},   {0, 1, 0},
        {143, 60, 0},  {-100, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameListNumberForModel(c.code, c.firmware), c.list)
            << "code " << c.code << " firmware " << c.firmware;
}

// Numbers outside 1 to 13 give an empty list rather than failing.
TEST(ParameterNameLists, ListLengths) {
    const int expected[] = {25, 27, 26, 28, 27, 29, 30, 36, 37, 30, 29, 63, 52};
    for (int n = 1; n <= 13; ++n)
        EXPECT_EQ(ParameterNameList(n).size(), expected[n - 1]) << "list " << n;
    EXPECT_TRUE(ParameterNameList(0).isEmpty());
    EXPECT_TRUE(ParameterNameList(14).isEmpty());
}

// removeDuplicates returns how many names it dropped, so 0 means the list has no repeats. item
// throws for a name it cannot resolve.
TEST(ParameterNameLists, EveryNameResolvesAndNoListRepeatsAName) {
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    for (int n = 1; n <= 13; ++n) {
        const QStringList list = ParameterNameList(n);
        QStringList unique = list;
        EXPECT_EQ(unique.removeDuplicates(), 0) << "list " << n;
        for (const QString& name : list)
            EXPECT_NO_THROW(catalogue.item(name)) << "list " << n << " " << name.toStdString();
    }
}

// List 1 is the base. List 4 adds two ExtraCaptureEnableTime names after TemperatureCal, then
// EnableErrors and OutputCalVal after those.
TEST(ParameterNameLists, InsertionsLandWhereTheyBelong) {
    const QStringList base = ParameterNameList(1);
    EXPECT_EQ(base.first(), "SerNum");
    EXPECT_EQ(base[4], "Lockout");
    EXPECT_EQ(base.last(), "Error1");

    const QStringList list4 = ParameterNameList(4);
    EXPECT_EQ(list4.mid(2, 3), QStringList({"TemperatureCal", "ExtraCaptureEnableTime1",
                                            "ExtraCaptureEnableTime2"}));
    EXPECT_EQ(list4.mid(5, 2), QStringList({"EnableErrors", "OutputCalVal"}));

    const QStringList list8 = ParameterNameList(8);
    // CollectionIndexOf is 1-based, so at is also the 0-based index of the entry after
    // ExtraCaptureEnableTime3, where the seven Ectc names begin.
    const int at = CollectionIndexOf(list8, QStringLiteral("ExtraCaptureEnableTime3"));
    ASSERT_EQ(at, 6); // 1-based, after ExtraCaptureEnableTime2
    EXPECT_EQ(list8.mid(at, 7),
              QStringList({"EctcThresh1", "EctcThresh2", "EctcThresh3", "EctcThresh4",
                           "EctcThresh2Time", "EctcThresh3Time", "EctcThresh4Time"}));
    EXPECT_EQ(list8[at + 7], "EnableErrors");

    EXPECT_EQ(ParameterNameList(5).last(), "LockoutEnableTemperature");
    EXPECT_EQ(ParameterNameList(7).last(), "AlternateCrossovers");
    EXPECT_EQ(ParameterNameList(9).last(), "AlternateCrossovers");
    EXPECT_EQ(ParameterNameList(10).last(), "AbsoluteTargetStrength");
    EXPECT_EQ(ParameterNameList(11).last(), "AlternateCrossovers");
    // List 11 begins with all 28 names of list 4 in order.
    EXPECT_EQ(ParameterNameList(11).mid(0, 28), ParameterNameList(4));

    // The base names keep their relative order in every list built on them.
    for (int n = 2; n <= 11; ++n) {
        QStringList kept = ParameterNameList(n);
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const QString& s) { return !base.contains(s); }),
                   kept.end());
        EXPECT_EQ(kept, base) << "list " << n;
    }
}

// List 13 is list 12 without its eleven output-related names, with the rest in the same order,
// which takes 63 names down to 52.
TEST(ParameterNameLists, CurrentLayoutAndTheOutputlessOne) {
    const QStringList list12 = ParameterNameList(12);
    EXPECT_EQ(list12.mid(0, 7),
              QStringList({"SerNum", "RangeCal", "TemperatureCal", "LockoutSpTemp1",
                           "LockoutSpTemp2", "LockoutSpTemp3", "SpThresh1"}));
    EXPECT_EQ(list12[16], "LockoutLp");
    EXPECT_EQ(list12[45], "Ectc");
    EXPECT_EQ(list12.last(), "TestFrequencyCode");

    const QStringList list13 = ParameterNameList(13);
    const char* removed[] = {
        "Range1",          "Range2",     "MilliVolts1",        "MilliVolts2", "CloseSetpointDist",
        "FarSetpointDist", "SwitchMode", "LostEchoMilliVolts", "DigOut",      "Hysteresis",
        "UserSpecMaxRange"};
    QStringList expected = list12;
    for (const char* name : removed) {
        EXPECT_TRUE(list12.contains(QLatin1String(name))) << name;
        EXPECT_FALSE(list13.contains(QLatin1String(name))) << name;
        expected.removeOne(QLatin1String(name));
    }
    EXPECT_EQ(list13, expected);
}

// The call replaces whatever the list held. Code 102 with firmware 17 selects list 8, and code 103
// selects no list, which leaves it empty.
TEST(ParameterNameLists, GetParameterNamesForModelReplacesTheList) {
    QStringList list{"stale"};
    GetParameterNamesForModel(list, 102, 17);
    EXPECT_EQ(list, ParameterNameList(8));
    EXPECT_TRUE(list.contains("EctcThresh4Time"));
    EXPECT_FALSE(list.contains("stale"));

    GetParameterNamesForModel(list, 102, 21);
    EXPECT_EQ(list.size(), 63);

    GetParameterNamesForModel(list, 103, 5);
    EXPECT_TRUE(list.isEmpty());
}

// Only spaces separate names: runs of spaces and spaces at either end give no empty entries, and a
// tab stays inside a name. Blank input adds nothing.
TEST(ParameterNameLists, AddNamesFromListSplitsAtBlanksOnly) {
    QStringList list{"First"};
    AddNamesFromList(list, "  SerNum   RangeCal\tX Error1 ");
    EXPECT_EQ(list, QStringList({"First", "SerNum", "RangeCal\tX", "Error1"}));
    AddNamesFromList(list, "");
    AddNamesFromList(list, "   ");
    EXPECT_EQ(list.size(), 4);
}

// Positions are 1-based, with 0 for not found. The first match wins, so "b" is at 2, not 4.
TEST(CollectionUtilities, IndexContainsClearAndCopy) {
    const QStringList names{"a", "b", "A", "b"};
    EXPECT_EQ(CollectionIndexOf(names, QStringLiteral("b")), 2);
    EXPECT_EQ(CollectionIndexOf(names, QStringLiteral("A")), 3); // letter case counts
    EXPECT_EQ(CollectionIndexOf(names, QStringLiteral("c")), 0);
    EXPECT_TRUE(CollectionContains(names, QStringLiteral("a")));
    EXPECT_FALSE(CollectionContains(names, QStringLiteral("B")));

    std::vector<int> numbers{1, 2, 3};
    EXPECT_EQ(CollectionIndexOf(numbers, 3), 3);
    QList<int> target{9, 9};
    CopyCollection(numbers, target);
    EXPECT_EQ(target, QList<int>({1, 2, 3}));
    ClearCollection(target);
    EXPECT_TRUE(target.isEmpty());
}

} // namespace
