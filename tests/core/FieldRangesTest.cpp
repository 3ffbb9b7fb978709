/*
 * Checks the field ranges applied to recalled and edited values. ForRecalledAddress gives the
 * range of the field at an address, or none for a text field or an unknown address, and Holds
 * tests one value against that range. OutOfRange checks a whole set of edited values, giving one
 * message per value outside its field. It skips the values that the model's controls do not write.
 */
#include "core/FieldRanges.h"

#include <gtest/gtest.h>

namespace {
TEST(FieldRanges, RecalledValuesAreCheckedAgainstTheirField) {
    struct Case {
        int address;
        int64_t value;
        bool fits;
    };
    // Bounds hold at both ends: address 30 takes 0 to 19, 77 takes 0 to 65535, and 73 refuses -1.
    const Case cases[] = {
        {30, 19, true},  {30, 20, false}, {11, 200, false}, {77, 65535, true}, {77, 65536, false},
        {73, -1, false}, {90, 255, true}, {90, 256, false}, {94, 2, true},     {91, 20, true},
        {259, 3, true},  {259, 4, false}, {257, 2, false},  {100, 0, false},   {100, 50000, true},
    };
    for (const Case& c : cases) {
        const std::optional<FieldRange> field = FieldRanges::ForRecalledAddress(c.address);
        ASSERT_TRUE(field.has_value()) << c.address;
        EXPECT_EQ(field->Holds(c.value), c.fits) << c.address << " = " << c.value;
    }
    EXPECT_FALSE(FieldRanges::ForRecalledAddress(41).has_value()) << "the description is text";
    EXPECT_FALSE(FieldRanges::ForRecalledAddress(200).has_value());
    EXPECT_EQ(FieldRanges::RecalledOutOfRange(30, *FieldRanges::ForRecalledAddress(30), 200),
              "Recalled LongPingThresh1 [30] = 200 is outside 0 to 19");
}

TEST(FieldRanges, EveryValueTheModelWritesIsChecked) {
    ModelControls all;
    all.longPingGain = all.shortPing = all.transmitPower = all.masterSlave = all.ledOperation =
        true;
    EditedParameters v;
    v.pingInterval = 250000;
    ASSERT_TRUE(FieldRanges::OutOfRange(v, all).isEmpty());
    v.output1 = 70000;
    v.thresh[0] = 200;
    v.spThresh[3] = 20;
    v.lockoutSpTemp[2] = 300;
    v.threshTime[1] = -5;
    v.userDescription = QStringLiteral("Tank\t3");
    // Messages come in the checker's fixed order, not the order the values were set. Array index i
    // names field i + 1 for thresh, spThresh and lockoutSpTemp, while threshTime[1] is
    // Thresh3Time.
    EXPECT_EQ(
        FieldRanges::OutOfRange(v, all),
        (QStringList{"mV_or_uA1 = 70000 is outside 0 to 65535",
                     "UserDescription \"Tank\t3\" is not 0 to 32 printable characters",
                     "Thresh1 = 200 is outside 0 to 19", "Thresh3Time = -5 is outside 0 to 65535",
                     "SpThresh4 = 20 is outside 0 to 19",
                     "LockoutSpTemp3 = 300 is outside 0 to 255"}));
    // What a model does not have is not written, so not checked either.
    ModelControls singlePing;
    singlePing.analogOrSwitchOutput = false;
    v.range1 = 70000;
    EXPECT_EQ(FieldRanges::OutOfRange(v, singlePing).filter("SpThresh4").size(), 0);
    EXPECT_EQ(FieldRanges::OutOfRange(v, singlePing).filter("Range1").size(), 0);
    EXPECT_EQ(FieldRanges::OutOfRange(v, all).filter("Range1 = 70000").size(), 1);
}
} // namespace
