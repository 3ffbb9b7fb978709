/*
 * Checks the sensitivity scheme list and its schemes: adding a scheme by name and numeric key,
 * copying from a template, looking schemes up and deleting them by 1-based position or by string
 * key, and the error number each bad lookup or duplicate key raises. ErrorNumber turns a thrown
 * KestaError into its number, so each failure case can be compared against the SensitivityErrors
 * constants. Distinct builds a template whose fields all hold different values, so a copy that
 * drops or swaps a field fails the equality checks.
 */
#include "sensitivity/SensitivitySchemes.h"
#include "sensitivity/SensitivityErrors.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs f and returns the number of the KestaError it throws, or 0 when f returns normally;
// exceptions of any other type pass straight through.
int ErrorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const KestaError& e) {
        return e.Number();
    }
    return 0;
}

// Every field set to a value of its own, so a copy that misses one shows.
SensitivityScheme Distinct() {
    SensitivityScheme s;
    s.SetModelNames("X-1;X-2");
    s.SetFWVersions("3-4");
    s.SetPlusEnabled(true);
    s.SetKey("41");
    s.SetName("Template");
    // Field i gets 100 + i, so each field differs from every other field and from the -1 that a
    // fresh scheme holds.
    for (int i = 0; i < kSchemeFieldCount; ++i)
        s.SetField(static_cast<SchemeField>(i), 100 + i);
    return s;
}

TEST(SensitivitySchemes, FreshSchemeHasNameKeyAndNothingElse) {
    SensitivitySchemes list;
    const SensitivityScheme& s = list.Add("Normal", 7);
    EXPECT_EQ(s.Name(), "Normal");
    EXPECT_EQ(s.Key(), "7");
    EXPECT_TRUE(s.ModelNames().isEmpty());
    EXPECT_TRUE(s.FWVersions().isEmpty());
    EXPECT_FALSE(s.PlusEnabled());
    for (int i = 0; i < kSchemeFieldCount; ++i)
        EXPECT_EQ(s.Field(static_cast<SchemeField>(i)), -1) << i;
}

TEST(SensitivitySchemes, TemplateCopyKeepsTheTemplatesNameAndKeyButIsStoredUnderTheNewKey) {
    SensitivitySchemes list;
    const SensitivityScheme templ = Distinct();
    list.Add("Other name", 3, &templ);
    // Looked up by the key given to Add ("3"), not by the template's own Key() of "41"; looking up
    // the template's key finds nothing and raises kInvalidArgument.
    const SensitivityScheme& copy = list.item("3");
    EXPECT_EQ(copy, templ);
    EXPECT_EQ(copy.Name(), "Template");
    EXPECT_EQ(copy.Key(), "41");
    EXPECT_EQ(ErrorNumber([&] { list.item("41"); }), SensitivityErrors::kInvalidArgument);
}

TEST(SensitivitySchemes, SetEqualCopiesEveryField) {
    SensitivityScheme target;
    const SensitivityScheme source = Distinct();
    SensitivitySchemes::SetEqual(target, source);
    EXPECT_EQ(target, source);
    // Values come from Distinct: 121 means Xmit10V is field index 21, and 100 means LockoutSpTemp1
    // is index 0.
    EXPECT_EQ(target.Xmit10V(), 121);
    EXPECT_EQ(target.LockoutSpTemp1(), 100);
}

TEST(SensitivitySchemes, AccessorsReachTheirOwnField) {
    SensitivityScheme s;
    s.SetLpThresh4(9);
    s.SetSpThresh2Time(2500);
    s.SetGainSwitchUsecLp(2000);
    EXPECT_EQ(s.Field(SchemeField::LpThresh4), 9);
    EXPECT_EQ(s.Field(SchemeField::SpThresh2Time), 2500);
    EXPECT_EQ(s.Field(SchemeField::GainSwitchUsecLp), 2000);
    EXPECT_EQ(s.LpThresh3(), -1);
}

TEST(SensitivitySchemes, KeysPositionsAndErrors) {
    SensitivitySchemes list;
    list.Add("A", 1);
    list.Add("B", 2);
    list.Add("C", 10);
    EXPECT_EQ(ErrorNumber([&] { list.Add("D", 2); }), SensitivityErrors::kDuplicateKey);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.item(3).Name(), "C");
    EXPECT_EQ(list.item("10").Name(), "C");
    // Positions are 1-based, so with three items both 0 and 4 fall outside the list.
    EXPECT_EQ(ErrorNumber([&] { list.item(0); }), SensitivityErrors::kSubscriptOutOfRange);
    EXPECT_EQ(ErrorNumber([&] { list.item(4); }), SensitivityErrors::kSubscriptOutOfRange);
    EXPECT_EQ(ErrorNumber([&] { list.item("3"); }), SensitivityErrors::kInvalidArgument);
    // Deleting key "1" removes A, which leaves B and C; position 2 is then C, so only B remains.
    list.Delete("1");
    list.Delete(2);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.item(1).Name(), "B");
}

} // namespace
