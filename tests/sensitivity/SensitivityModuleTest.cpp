/*
 * Tests how sensitivity schemes are selected from and matched against the master table.
 * BuildApplicableSchemes copies each scheme whose model list contains the model, whose version
 * list FwVerMatch accepts and whose Plus flag equals the request. The copies are looked up by new
 * keys in list order, but each keeps its own Key and fields. FwVerMatch reports a malformed
 * version list through the prompter, which the fixture captures in a RecordingPrompter.
 * SchemesEqual ignores any field that is -1 on either side, and FindSchemeByName and
 * FindMatchingSchemeName search a list by exact name or by values.
 */
#include "sensitivity/SensitivityModule.h"
#include "base/KestaError.h"
#include "base/Prompter.h"
#include "sensitivity/SchemeTable.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<int> Range(int first, int last) {
    std::vector<int> keys;
    for (int k = first; k <= last; ++k)
        keys.push_back(k);
    return keys;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads each scheme's Key as a number, which for an applicable list is the master key the scheme
// was copied from.
std::vector<int> MasterKeys(const SensitivitySchemes& list) {
    std::vector<int> keys;
    for (const SensitivityScheme& s : list)
        keys.push_back(s.Key().toInt());
    return keys;
}

class SensitivityModuleTest : public ::testing::Test {
protected:
    void SetUp() override { BuildSensitivitySchemes(master); }
    SensitivitySchemes Applicable(const QString& model, int fw, bool plus) {
        return BuildApplicableSchemes(master, model, fw, plus);
    }
    SensitivitySchemes master;
    // scoped is declared after prompter, so it is constructed after and destroyed before the
    // prompter it refers to.
    RecordingPrompter prompter;
    ScopedPrompter scoped{prompter};
};

TEST_F(SensitivityModuleTest, ApplicableSchemesByModelFirmwareAndPlus) {
    struct Case {
        const char* model;
        int firmware;
        bool plus;
        std::vector<int> masterKeys;
    } cases[] = {
        {"X-530/150", 60, true, Range(19, 27)},
        {"X-530/150", 60, false, Range(13, 18)},
        {"X-510/150", 200, false, Range(13, 18)},
        {"X-515/150", 39, false, Range(7, 12)},
        {"X-530/150", 1, false, Range(7, 12)},
        {"X-530/150", 39, true, {}},
        {"X-530/150", 40, false, {}},
        {"X-530/150", 59, false, {}},
        {"X-530/150", 0, false, {}},
        {"X-510/210", 1, false, Range(1, 6)},
        {"X-530/210", 39, false, Range(1, 6)},
        {"X-510/210", 60, false, {}},
        {"X-510/210", 60, true, {}},
        {"X-515/95", 61, true, Range(40, 52)},
        {"X-510/95", 60, false, Range(34, 39)},
        {"X-530/95", 20, false, Range(28, 33)},
        {"X-710/160", 60, true, Range(58, 62)},
        {"X-730/160", 60, false, Range(53, 57)},
        {"X-710/95", 70, false, Range(63, 67)},
        {"X-730/95", 60, true, Range(68, 72)},
        {"X-511/150", 60, false, {}},
        {"X-520/95", 60, true, {}},
        {"x-530/150", 60, true, {}}, // model names compare with their letter case
        {"", 60, true, {}},
        {"Unknown", 60, true, {}},
        // A plain substring search: a partial name finds every group that contains it.
        {"X-510", 1, false, Join(Join(Range(1, 6), Range(7, 12)), Range(28, 33))},
    };
    // Plus selects only Plus groups, so firmware 39 with Plus and firmware 60 on the 210 models
    // find nothing, and firmware 40 to 59 falls between "1-39" and "60+". The model is found by a
    // case-sensitive substring search, so "X-510" collects three groups in master order.
    for (const Case& c : cases) {
        const SensitivitySchemes list = Applicable(c.model, c.firmware, c.plus);
        EXPECT_EQ(MasterKeys(list), c.masterKeys)
            << c.model << " fw " << c.firmware << " plus " << c.plus;
    }
    // None of these version lists is malformed, so no prompt is raised.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(SensitivityModuleTest, ApplicableCopiesAreRenumberedButKeepTheirMasterKeyAndFields) {
    const SensitivitySchemes list = Applicable("X-530/150", 60, true);
    ASSERT_EQ(list.Count(), 9);
    for (int i = 1; i <= 9; ++i) {
        // The copy is looked up by its new key i, while Key() still gives the master key 18 + i.
        const SensitivityScheme& copy = list.item(QString::number(i));
        EXPECT_EQ(copy.Key(), QString::number(18 + i));
        EXPECT_EQ(copy, master.item(18 + i));
    }
    // "19" exists in this list only as a Key value, not as a lookup key, so the lookup throws.
    EXPECT_THROW(list.item("19"), KestaError);
}

TEST_F(SensitivityModuleTest, FwVerMatchBoundaries) {
    struct Case {
        int version;
        const char* list;
        bool matches;
    } cases[] = {
        {0, "1-39", false},     {1, "1-39", true},       {39, "1-39", true},
        {40, "1-39", false},    {-1, "1-39", false},     {59, "60+", false},
        {60, "60+", true},      {200, "60+", true},      {7, "7", true},
        {8, "7", false},        {2, "1-3;7;60+", true},  {5, "1-3;7;60+", false},
        {7, "1-3;7;60+", true}, {61, "1-3;7;60+", true}, {5, " 5 - 9 ", true},
        {70, "60+;zz", true}, // matched before the bad item is read
    };
    // Items are separated by semicolons and may be "a-b" for an inclusive range, "n+" for n or
    // more, or a single number, with spaces allowed; the last case returns true at "60+" before it
    // reaches "zz".
    for (const Case& c : cases)
        EXPECT_EQ(FwVerMatch(c.version, QLatin1String(c.list)), c.matches)
            << c.version << " in " << c.list;
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(SensitivityModuleTest, FwVerMatchReportsItemsThatAreNotNumbers) {
    const char* bad[] = {"abc", "1-x", "x+", "zz;60+", "", "1-39;", "6O+"};
    for (const char* list : bad) {
        prompter.asked.clear();
        // Each malformed list gives false and exactly one prompt. The empty string, a trailing
        // semicolon and "6O+" with a letter O all count as malformed.
        EXPECT_FALSE(FwVerMatch(70, QLatin1String(list))) << list;
        ASSERT_EQ(prompter.asked.size(), 1) << list;
        EXPECT_EQ(prompter.asked[0].title, "Sensitivity Problem");
        EXPECT_TRUE(prompter.asked[0].text.startsWith("FwVerMatch\n")) << list;
    }
}

TEST_F(SensitivityModuleTest, ABadVersionListSkipsOnlyItsOwnScheme) {
    // The letter O makes scheme 13's list malformed, so that scheme is skipped with one prompt
    // while schemes 14 to 18 are still selected.
    master.item(13).SetFWVersions("6O+");
    const SensitivitySchemes list = Applicable("X-530/150", 60, false);
    EXPECT_EQ(MasterKeys(list), Range(14, 18));
    EXPECT_EQ(prompter.asked.size(), 1);
}

TEST_F(SensitivityModuleTest, FindSchemeByNameIsExactAndTakesTheFirst) {
    const SensitivitySchemes list = Applicable("X-530/150", 60, true);
    const SensitivityScheme* normal = FindSchemeByName(list, "Normal");
    ASSERT_NE(normal, nullptr);
    // Key() gives the master key, and 22 is the first "Normal" in this model's Plus list.
    EXPECT_EQ(normal->Key(), "22");
    // Matching is exact, so letter case and a trailing space both prevent a match.
    EXPECT_EQ(FindSchemeByName(list, "normal"), nullptr);
    EXPECT_EQ(FindSchemeByName(list, "Normal "), nullptr);
    const QString quenby = QStringLiteral("Quenby 4\" to 1\" p/n 4917K23 (A)");
    ASSERT_NE(FindSchemeByName(list, quenby), nullptr);
    EXPECT_EQ(FindSchemeByName(list, quenby)->Key(), "27");

    SensitivitySchemes twins;
    twins.Add("Same", 1).SetLpThresh1(1);
    twins.Add("Same", 2).SetLpThresh1(2);
    // With two schemes of the same name, the first one added is returned.
    EXPECT_EQ(FindSchemeByName(twins, "Same")->LpThresh1(), 1);
}

TEST_F(SensitivityModuleTest, SchemesEqualIgnoresFieldsThatAreMinusOne) {
    const SensitivityScheme normal = master.item(22); // every field set
    // Each field in turn: a different value is a difference, -1 on either side is not.
    for (int i = 0; i < kSchemeFieldCount; ++i) {
        const auto f = static_cast<SchemeField>(i);
        SensitivityScheme other = normal;
        // As a Plus scheme, key 22 sets every field to zero or more, so adding one never produces
        // -1 and always makes a real difference.
        other.SetField(f, normal.Field(f) + 1);
        EXPECT_FALSE(SchemesEqual(normal, other)) << "field " << i;
        EXPECT_FALSE(SchemesEqual(other, normal)) << "field " << i;
        other.SetField(f, -1);
        EXPECT_TRUE(SchemesEqual(normal, other)) << "field " << i;
        EXPECT_TRUE(SchemesEqual(other, normal)) << "field " << i;
    }
    // A default-constructed scheme compares equal to scheme 22 and to another default scheme, so
    // it constrains no field.
    EXPECT_TRUE(SchemesEqual(SensitivityScheme(), normal));
    EXPECT_TRUE(SchemesEqual(SensitivityScheme(), SensitivityScheme()));

    // Names, keys, models, versions and Plus are not compared.
    SensitivityScheme renamed = normal;
    renamed.SetName("x");
    renamed.SetKey("99");
    renamed.SetModelNames("y");
    renamed.SetFWVersions("1");
    renamed.SetPlusEnabled(false);
    EXPECT_TRUE(SchemesEqual(normal, renamed));
}

TEST_F(SensitivityModuleTest, NonPlusSchemeMatchesOnTheLongPingFieldsAlone) {
    // Scheme 16 has -1 outside the long-ping thresholds, so LockOutLp and Xmit10V are ignored and
    // only a change to a long-ping field breaks the match.
    const SensitivityScheme nonPlus = master.item(16); // "Normal", firmware 60+, no Plus
    SensitivityScheme values = master.item(22);        // Plus "Normal" with the same Lp fields
    values.SetLockOutLp(12345);
    values.SetXmit10V(1);
    EXPECT_TRUE(SchemesEqual(nonPlus, values));
    values.SetLpThresh4Time(values.LpThresh4Time() + 1);
    EXPECT_FALSE(SchemesEqual(nonPlus, values));
}

TEST_F(SensitivityModuleTest, FindMatchingSchemeNameTakesTheLastMatch) {
    const SensitivitySchemes list = Applicable("X-530/150", 60, true);
    const QString quenby = QStringLiteral("Quenby 4\" to 1\" p/n 4917K23 (A)");

    // When exactly one scheme matches, its name is returned.
    EXPECT_EQ(FindMatchingSchemeName(list, master.item(22)), "Normal");
    EXPECT_EQ(FindMatchingSchemeName(list, master.item(27)), quenby);

    // Without the gain-switch times "Normal" and the Quenby reducer are the same preset.
    SensitivityScheme partial = master.item(22);
    partial.SetGainSwitchUsecSp(-1);
    partial.SetGainSwitchUsecLp(-1);
    // Schemes 22 and 27 differ only in the gain-switch times, so with those at -1 both match and
    // the later one, 27, is returned.
    EXPECT_EQ(FindMatchingSchemeName(list, partial), quenby);

    SensitivityScheme lpOnly;
    lpOnly.SetLpThresh1(8);
    // Only LpThresh1 is constrained; several schemes have 8 there, and the last one in list order
    // wins.
    EXPECT_EQ(FindMatchingSchemeName(list, lpOnly), quenby); // keys 19, 20, 22 and 27 match

    SensitivityScheme custom = master.item(22);
    custom.SetSpThresh1(19);
    // An SpThresh1 of 19 matches no scheme, which gives an empty name, and an empty list gives an
    // empty name too.
    EXPECT_EQ(FindMatchingSchemeName(list, custom), "");
    EXPECT_EQ(FindMatchingSchemeName(SensitivitySchemes(), lpOnly), "");
}

} // namespace
