/*
 * Tests the Settings collection: keys are found whatever their letter case, positions are
 * one-based in insertion order, and deletion keeps the remaining entries in order. Duplicate keys
 * and failed lookups throw KestaError with a ParameterErrors number. ThreeEntries builds the same
 * three-entry fixture for each test, and ErrorNumber turns a thrown error into a number the tests
 * can compare.
 */
#include "params/Settings.h"
#include "params/ParameterErrors.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

Settings ThreeEntries() {
    Settings s;
    s.Add("LockOut").SetAddress(28);
    s.Add("error1").SetAddress(104);
    s.Add("SerNum").SetAddress(1);
    return s;
}

// Runs f and returns the Number() of any KestaError it throws, or 0 when nothing is thrown, so a
// missing error fails the comparison instead of escaping; other exception types still propagate.
int ErrorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const KestaError& e) {
        return e.Number();
    }
    return 0;
}

TEST(Settings, KeysAreFoundWhateverTheLetterCase) {
    Settings s = ThreeEntries();
    struct Case {
        const char* key;
        int address;
    } cases[] = {{"LockOut", 28}, {"Lockout", 28}, {"LOCKOUT", 28}, {"lockout", 28},
                 {"error1", 104}, {"Error1", 104}, {"SERNUM", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(s.item(QString::fromLatin1(c.key)).Address(), c.address) << c.key;
}

TEST(Settings, PositionsAreOneBasedInInsertionOrder) {
    Settings s = ThreeEntries();
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.item(1).FirmwareName(), "LockOut");
    EXPECT_EQ(s.item(2).FirmwareName(), "error1");
    EXPECT_EQ(s.item(3).FirmwareName(), "SerNum");
    QStringList order;
    for (const Setting& e : s)
        order << e.FirmwareName();
    EXPECT_EQ(order, QStringList({"LockOut", "error1", "SerNum"}));
}

TEST(Settings, DuplicateKeyInAnyCaseIsRefusedAndChangesNothing) {
    Settings s = ThreeEntries();
    // Both an upper-cased copy and an exact copy of an existing key count as duplicates, and
    // neither changes the count or the stored entry.
    EXPECT_EQ(ErrorNumber([&] { s.Add("LOCKOUT"); }), ParameterErrors::kDuplicateKey);
    EXPECT_EQ(ErrorNumber([&] { s.Add("SerNum"); }), ParameterErrors::kDuplicateKey);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.item("lockout").Address(), 28);
}

TEST(Settings, MissingKeysAndPositionsRaiseLookupErrors) {
    Settings s = ThreeEntries();
    EXPECT_EQ(ErrorNumber([&] { s.item("LockOutLp"); }), ParameterErrors::kInvalidArgument);
    // Position 0 is out of range because positions start at 1, and 4 is one past Count().
    EXPECT_EQ(ErrorNumber([&] { s.item(0); }), ParameterErrors::kSubscriptOutOfRange);
    EXPECT_EQ(ErrorNumber([&] { s.item(4); }), ParameterErrors::kSubscriptOutOfRange);
    // A missing key gives kInvalidArgument while a bad position gives kSubscriptOutOfRange, for
    // Delete as well as for item.
    EXPECT_EQ(ErrorNumber([&] { s.Delete("nothing"); }), ParameterErrors::kInvalidArgument);
    EXPECT_EQ(ErrorNumber([&] { s.Delete(-1); }), ParameterErrors::kSubscriptOutOfRange);
    EXPECT_EQ(s.Count(), 3);
}

TEST(Settings, DeleteByPositionOrKeyKeepsTheOthersInOrder) {
    Settings s = ThreeEntries();
    // Deleting position 2 moves "SerNum" from position 3 to position 2.
    s.Delete(2);
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.item(2).FirmwareName(), "SerNum");
    s.Delete("LOCKOUT");
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(s.item(1).FirmwareName(), "SerNum");
    // A deleted key can be added again.
    s.Add("Lockout");
    EXPECT_EQ(s.item(2).FirmwareName(), "Lockout");
}

TEST(Settings, EntryAddedEarlierStaysReachableThroughItsReference) {
    Settings s;
    Setting& first = s.Add("First");
    // Two hundred further additions would leave the reference dangling if entries moved as the
    // collection grew, so this requires the reference returned by Add to stay valid.
    for (int i = 0; i < 200; ++i)
        s.Add(QStringLiteral("N%1").arg(i));
    first.SetAddress(77);
    EXPECT_EQ(s.item("first").Address(), 77);
}

TEST(Settings, NewDescriptorCarriesThePlaceholders) {
    Settings s;
    const Setting& e = s.Add("RangeCal");
    EXPECT_EQ(e.FirmwareName(), "RangeCal");
    // A freshly added entry uses -1 as its unset value for every numeric field, allows user
    // editing and is not shown to the user.
    EXPECT_EQ(e.FirmwareValue().toInt(), -1);
    EXPECT_EQ(e.UserToFwFactor(), -1.0);
    EXPECT_EQ(e.Minimum(), -1);
    EXPECT_EQ(e.Maximum(), -1);
    EXPECT_EQ(e.DefaultValue(), -1);
    EXPECT_EQ(e.OtherAllowableValues().toInt(), -1);
    EXPECT_TRUE(e.AllowUserEdit());
    EXPECT_FALSE(e.ShowUser());
    EXPECT_TRUE(e.UserUnits().isEmpty());
}

} // namespace
