/*
 * Pins down IsModelCompatible(fileModel, onlineModel) as a table of answers. The first test
 * spot-checks chosen pairs against the expected result. The second runs every model a settings
 * file can name against itself, against "Unknown" and against an empty name. Together they show
 * that matching goes by exact spelling, that a file model fits some other on-line names through
 * fixed pairings, and that names never written as file models fit nothing, not even themselves.
 */
#include "params/ModelCompatibility.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsFileModelCompatibility, SpotChecks) {
    // Each row holds the model stored in the file, the model reported by the connected unit, and
    // whether the file may be recalled onto that unit. Direction matters: a Plus file fits a plain
    // unit, but a plain file does not fit a Plus unit.
    struct Case {
        const char* file;
        const char* online;
        bool compatible;
    } cases[] = {
        {"RQ43A", "RQ43A", true},
        {"RQ43A", "RQ43A-E", false},
        {"RQ43A-E", "RQ43A", false},
        {"X-510/95", "RQ43", false},
        {"X-510/95", "X-510/95", true},
        {"Trivane/V-95", "Trivane/95 V", true},
        {"Trivane/V-95", "X-510/95", true},
        {"Trivane/V-95", "Trivane/95 V Plus", false}, // a plain file does not fit a Plus unit
        {"Trivane Plus/V-95", "Trivane/95 V Plus", true},
        {"Trivane Plus/V-95", "Trivane/V-95", true},
        {"Trivane Plus/V-95", "X-510/95", true},
        {"Trivane Plus/V-95", "X-510/150", false},
        {"Trivane/V-150", "X-510/150", true},
        {"Trivane Plus/I-150", "X-530/150", true},
        {"Trivane Plus/I-150", "Trivane/150 I Plus", true},
        {"Trivane/I-95", "X-530/95", true},
        {"Trivane/I-95", "X-510/95", false},
        {"Trivane/TTL-150", "X-515/150", false}, // the TTL rows name no maker model
        {"Trivane Plus/TTL-95", "Trivane/95 TTL", true},
        {"Trivane Plus/TTL-95", "Trivane/95 TTL Plus", true},
        {"Slimcase/V-160", "Slimcase/160 V", true},
        {"Slimcase/V-160", "X-710/160", false},
        {"Slimcase Plus/I-160", "Slimcase/160 I Plus", true},
        {"Slimcase/I-160", "Slimcase/160 I Plus", false},
        {"Slimcase Plus/V-95", "Slimcase/V-95", true},
        // Names with the frequency first were on-line names only, never file models.
        {"Trivane/95 V", "Trivane/95 V", false},
        {"Slimcase/160 I", "Slimcase/160 I", false},
        {"Unknown", "Unknown", false},
        {"", "", false},
        // Exact spelling only.
        {"rq41", "rq41", false},
        {"RQ41", "rq41", false},
        {"RQ41 ", "RQ41", false},
        {"X-515/150", "X-515/150", false},
        {"X-511/140", "X-511/140", false},
    };
    // Each row is checked on its own and streams both names on failure, so one wrong pairing names
    // itself without hiding the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(IsModelCompatible(QLatin1String(c.file), QLatin1String(c.online)), c.compatible)
            << c.file << " / " << c.online;
}

TEST(SettingsFileModelCompatibility, EveryFileModelFitsItselfAndNotAnUnknownUnit) {
    // Every listed file model is held to three rules: it fits a unit of the same name, it does not
    // fit a unit reporting "Unknown", and it does not fit a unit with no model name at all.
    const char* models[] = {"X-510/210",
                            "X-510/95",
                            "X-510/150",
                            "X-530/210",
                            "X-530/95",
                            "X-530/150",
                            "RQ41",
                            "RQ42",
                            "RQ43",
                            "RQ42A",
                            "RQ43A",
                            "RQ42A-E",
                            "RQ43A-E",
                            "RQ42A-E-I",
                            "RQ43A-E-I",
                            "RT-21",
                            "RT-21-V",
                            "RT-22",
                            "RT-22-V",
                            "Trivane/V-95",
                            "Trivane Plus/V-95",
                            "Trivane/V-150",
                            "Trivane Plus/V-150",
                            "Trivane/I-95",
                            "Trivane Plus/I-95",
                            "Trivane/I-150",
                            "Trivane Plus/I-150",
                            "Trivane/TTL-150",
                            "Trivane Plus/TTL-150",
                            "Trivane/TTL-95",
                            "Trivane Plus/TTL-95",
                            "Slimcase/V-160",
                            "Slimcase Plus/V-160",
                            "Slimcase/V-95",
                            "Slimcase Plus/V-95",
                            "Slimcase/I-160",
                            "Slimcase Plus/I-160",
                            "Slimcase/I-95",
                            "Slimcase Plus/I-95"};
    for (const char* m : models) {
        EXPECT_TRUE(IsModelCompatible(QLatin1String(m), QLatin1String(m))) << m;
        EXPECT_FALSE(IsModelCompatible(QLatin1String(m), QStringLiteral("Unknown"))) << m;
        EXPECT_FALSE(IsModelCompatible(QLatin1String(m), QString())) << m;
    }
}

} // namespace
