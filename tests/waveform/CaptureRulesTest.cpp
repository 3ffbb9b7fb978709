/*
 * Checks RestartsAfterCapture against model and firmware pairs. The seven listed pairs expect
 * true; a listed model with another firmware, a lowercase first letter and an empty model each
 * expect false.
 */
#include "waveform/CaptureRules.h"

#include <gtest/gtest.h>

namespace {
TEST(RestartsAfterCapture, OnlyTheListedModelAndFirmwarePairs) {
    const struct {
        const char* model;
        int32_t fw;
        bool restarted;
    } cases[] = {
        {"X-510/210", 4, true}, {"X-510/95", 3, true},   {"X-510/150", 3, true},
        {"X-511/140", 1, true}, {"X-520/95", 2, true},   {"X-530/210", 3, true},
        {"X-530/95", 2, true},  {"X-510/210", 5, false}, {"X-510/150", 72, false},
        {"x-510/95", 3, false}, {"", 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestartsAfterCapture(QString::fromLatin1(c.model), c.fw), c.restarted)
            << c.model << " " << c.fw;
}
} // namespace
