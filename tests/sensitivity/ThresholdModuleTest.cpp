/*
 * Tests the threshold routines: the scale from index to volts with its low-voltage variant, the
 * text shown for each index, reading short-ping and long-ping threshold sets from a sensor chosen
 * by ID tag, and the choice GetShortPingThresholdSet makes between a built-in set and a sensor's
 * own values, by model code and firmware. FakeSensors holds 32 FakeSensor objects under tags 1 to
 * 32, plus a separate shown sensor. Each property returns its sensor's base plus a fixed offset
 * and counts the read, so a result shows which sensor and which getter it came from, and the total
 * count shows whether any sensor was touched. Diagnostics logging of the voltage lookup is checked
 * as well.
 */
#include "sensitivity/ThresholdModule.h"
#include "base/DiagnosticLog.h"
#include "base/TextFile.h"
#include "sensitivity/SensitivityErrors.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

TEST(ThresholdModule, VoltageColumnAgainstTheTable) {
    // Index, volts on standard models, volts on low-voltage models (six tenths of those).
    const struct {
        int index;
        float standard, low;
    } rows[] = {
        {0, 0.0f, 0.0f},     {1, 1.25f, 0.75f},   {2, 1.41f, 0.846f},  {3, 1.46f, 0.876f},
        {4, 1.56f, 0.936f},  {5, 1.67f, 1.002f},  {6, 1.72f, 1.032f},  {7, 1.88f, 1.128f},
        {8, 2.03f, 1.218f},  {9, 2.08f, 1.248f},  {10, 2.19f, 1.314f}, {11, 2.29f, 1.374f},
        {12, 2.34f, 1.404f}, {13, 2.50f, 1.5f},   {14, 2.66f, 1.596f}, {15, 2.71f, 1.626f},
        {16, 2.81f, 1.686f}, {17, 2.92f, 1.752f}, {18, 2.97f, 1.782f}, {19, 3.44f, 2.064f},
        {20, 3.28f, 1.968f}, {21, 3.44f, 2.064f},
    };
    for (const auto& r : rows) {
        // EXPECT_EQ rather than a tolerance: the standard column must come back bit for bit as the
        // float literals in the table.
        EXPECT_EQ(GetThresholdVoltage(r.index, false), r.standard) << r.index;
        // The low column is compared within float tolerance because it is derived from the
        // standard value by multiplying by 0.6 in single precision.
        EXPECT_FLOAT_EQ(GetThresholdVoltage(r.index, true), r.low) << r.index;
    }
}

TEST(ThresholdModule, VoltageEdges) {
    struct Case {
        int index;
        bool lowVoltage;
        float volts;
    } cases[] = {
        {0, false, 0.0f},   {0, true, 0.0f},   {19, false, 3.44f}, {20, false, 3.28f},
        {21, false, 3.44f}, {22, false, 0.0f}, {-1, false, 0.0f},  {-1, true, 0.0f},
        {1000, true, 0.0f}, {1, true, 0.75f},
    };
    // Indexes above 21 and negative indexes give 0 volts on both scales instead of raising, and
    // index 0 gives 0 as well.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GetThresholdVoltage(c.index, c.lowVoltage), c.volts)
            << c.index << " " << c.lowVoltage;
    // Single precision throughout: 3.44f * 0.6f, which is not the double 2.064.
    const float low19 = GetThresholdVoltage(19, true);
    EXPECT_EQ(low19, 3.44f * 0.6f);
    // The same value still lies within 1e-6 of the double 2.064, so the two differ only by float
    // rounding.
    EXPECT_NEAR(low19, 2.064, 1e-6);
}

// Logging is on only around the one lookup, so the first line of the fresh run is that call's
// entry, logged under the OndoModule name.
TEST(ThresholdModule, VoltageLookupIsLoggedUnderItsRoutineName) {
    DiagnosticLog::SetCode(1);
    DiagnosticLog::ResetDepth();
    DiagnosticLog::StartRun();
    GetThresholdVoltage(5, false);
    DiagnosticLog::SetCode(0);
    const QStringList lines = TextFile::ReadLines(DiagnosticLog::FilePath());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first().trimmed(), "OndoModule.GetThresholdVoltage");
    EXPECT_EQ(DiagnosticLog::Depth(), 0); // the end line closed the entry
}

// Each text is the volts to two decimals followed by the index in brackets. The low column shows
// the derived volts, e.g. 1.686 as 1.69 and 0.846 as 0.84. Index 0 reads OFF, while 20, 21 and
// negative indexes read BAD with their number.
TEST(ThresholdModule, TextsAgainstTheTable) {
    struct Case {
        int index;
        const char* standard;
        const char* low;
    } cases[] = {
        {0, "OFF (0)", "OFF (0)"},        {1, "1.25V (1)", "0.75V (1)"},
        {2, "1.41V (2)", "0.84V (2)"},    {5, "1.67V (5)", "1.00V (5)"},
        {9, "2.08V (9)", "1.25V (9)"},    {10, "2.19V (10)", "1.31V (10)"},
        {13, "2.50V (13)", "1.50V (13)"}, {16, "2.81V (16)", "1.69V (16)"},
        {18, "2.97V (18)", "1.78V (18)"}, {19, "3.44V (19)", "2.06V (19)"},
        {20, "BAD (20)", "BAD (20)"},     {21, "BAD (21)", "BAD (21)"},
        {-1, "BAD (-1)", "BAD (-1)"},     {-100, "BAD (-100)", "BAD (-100)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThresholdText(c.index, false), QLatin1String(c.standard)) << c.index;
        EXPECT_EQ(ThresholdText(c.index, true), QLatin1String(c.low)) << c.index;
    }
}

// For every index from 1 to 19 on both scales, the text must end in "V (i)"; section('V', 0, 0)
// takes the text before the first V, which is the volts shown.
TEST(ThresholdModule, EveryListTextNamesItsIndex) {
    for (int i = 1; i <= 19; ++i) {
        for (bool low : {false, true}) {
            const QString text = ThresholdText(i, low);
            EXPECT_TRUE(text.endsWith(QStringLiteral("V (%1)").arg(i))) << text.toStdString();
            // The shown volts stay within a hundredth of the scale's voltage.
            EXPECT_NEAR(text.section('V', 0, 0).toDouble(), GetThresholdVoltage(i, low), 0.011)
                << text.toStdString();
        }
    }
}

// A sensor whose every threshold property answers a value of its own and counts its reads.
class FakeSensor : public ThresholdProperties {
public:
    // In FakeSensors the base is the tag times 100, or 9000 for the shown sensor, so a value such
    // as 505 reads as tag 5, offset 5.
    explicit FakeSensor(int base) : m_base(base) {}
    int reads = 0;
    int32_t SpThresh1() override { return Read(1); }
    int32_t SpThresh2() override { return Read(2); }
    int32_t SpThresh3() override { return Read(3); }
    int32_t SpThresh4() override { return Read(4); }
    int32_t SpThresh2Time() override { return Read(5); }
    int32_t SpThresh3Time() override { return Read(6); }
    int32_t SpThresh4Time() override { return Read(7); }
    int32_t Thresh1() override { return Read(11); }
    int32_t Thresh2() override { return Read(12); }
    int32_t Thresh3() override { return Read(13); }
    int32_t Thresh4() override { return Read(14); }
    int32_t Thresh2Time() override { return Read(15); }
    int32_t Thresh3Time() override { return Read(16); }
    int32_t Thresh4Time() override { return Read(17); }

private:
    // Offsets 1 to 7 are the short-ping properties and 11 to 17 the long-ping ones; for example,
    // tag 32's Thresh1 reads 3200 + 11 = 3211.
    int32_t Read(int n) {
        ++reads;
        return m_base + n;
    }
    int m_base;
};

class FakeSensors : public ThresholdSensors {
public:
    FakeSensors() {
        for (int tag = 1; tag <= 32; ++tag)
            byTag.insert(tag, new FakeSensor(tag * 100));
    }
    ~FakeSensors() override { qDeleteAll(byTag); }
    // Only tags 1 to 32 are held; the tests expect the routines under test to raise for other tags
    // before they reach a sensor.
    ThresholdProperties& SensorWithTag(int32_t idTag) override { return *byTag.value(idTag); }
    ThresholdProperties& ShownSensor() override { return shown; }
    // Sum of the reads over every tagged sensor and the shown one; 0 means no property was read at
    // all.
    int Reads() {
        int n = shown.reads;
        for (FakeSensor* s : byTag)
            n += s->reads;
        return n;
    }

    QMap<int, FakeSensor*> byTag;
    FakeSensor shown{9000};
};

// Tag 5's short-ping set: base 500 plus offsets 1 to 7.
const ThresholdSet kSensor5Sp{501, 502, 503, 504, 505, 506, 507};

TEST(ThresholdModule, ShortAndLongPingThresholdsOfASensor) {
    FakeSensors sensors;
    EXPECT_EQ(GetShortPingThresholds(5, sensors), kSensor5Sp);
    EXPECT_EQ(GetLongPingThresholds(32, sensors),
              (ThresholdSet{3211, 3212, 3213, 3214, 3215, 3216, 3217}));
    // Tags 0, 33 and -1 lie outside 1 to 32. The short-ping path is checked for the exact error
    // number, the long-ping path only for the exception type.
    for (int tag : {0, 33, -1}) {
        try {
            GetShortPingThresholds(tag, sensors);
            ADD_FAILURE() << tag;
        } catch (const KestaError& e) {
            EXPECT_EQ(e.Number(), SensitivityErrors::kSubscriptOutOfRange);
        }
        EXPECT_THROW(GetLongPingThresholds(tag, sensors), KestaError) << tag;
    }
}

// Each row gives model code, firmware, tag (-1 for none), the set ShortPingThresholdSet() must
// hold afterwards, and the return value. True rows leave a built-in set chosen by code and
// firmware. False rows leave either the default {19, 0, ...} or, when a tag is given, that
// sensor's short-ping values (301 to 307 for tag 3, 501 to 507 for tag 5). The 9015 row is the
// shown sensor's base 9000 plus Thresh2Time's offset 15.
TEST(ThresholdModule, ShortPingThresholdSetBranches) {
    const ThresholdSet none{19, 0, 0, 0, 0, 0, 0};
    const ThresholdSet early{19, 18, 13, 8, 1750, 2500, 3000};
    const ThresholdSet mid{19, 15, 9, 3, 1964, 2190, 2457};
    const ThresholdSet v14{19, 15, 9, 3, 985, 1125, 1265};
    const ThresholdSet v15{9, 7, 3, 2, 1500, 1725, 2175};
    const ThresholdSet c142v4{18, 13, 8, 3, 1964, 2190, 2457};
    const ThresholdSet sensor3Sp{301, 302, 303, 304, 305, 306, 307};
    struct Case {
        int code;
        int firmware;
        int tag;
        ThresholdSet set;
        bool result;
    } cases[] = {
        {101, 59, -1, none, false},
        {101, 3, 5, none, false},
        {102, 16, 5, none, false},
        {102, 4, -1, {13, 8, 0, 0, 3750, 5000, 7500}, true},
        {102, 5, -1, {13, 8, 0, 0, 3750, 5000, 7500}, true},
        // On line, the stage-2 time is the shown sensor's, not the tagged one's.
        {102, 5, 5, {13, 8, 0, 0, 9015, 5000, 7500}, true},
        {142, 2, -1, early, true},
        {142, 0, -1, early, true},
        {142, -5, 5, early, true},
        {102, 6, -1, early, true},
        {102, 11, 5, early, true},
        {102, 12, -1, mid, true},
        {102, 13, -1, mid, true},
        {142, 3, 5, mid, true},
        {102, 14, -1, v14, true},
        {102, 15, -1, v15, true},
        {102, 19, 5, v15, true},
        {106, 60, 5, kSensor5Sp, false},
        {142, 60, 5, kSensor5Sp, false},
        {102, 17, 3, sensor3Sp, false},
        {102, 18, 3, sensor3Sp, false},
        {102, 20, 3, sensor3Sp, false},
        {102, 17, -1, none, false},
        {106, 60, -1, none, false},
        {142, 4, -1, c142v4, true},
        {142, 4, 5, c142v4, true},
        {142, 5, 5, none, false},
    };
    // A fresh FakeSensors for each row; ShortPingThresholdSet() is read after each call, so it
    // shows what that call left, including the default on a false return.
    for (const Case& c : cases) {
        FakeSensors sensors;
        const bool result = GetShortPingThresholdSet(c.code, c.firmware, c.tag, &sensors);
        EXPECT_EQ(result, c.result) << c.code << " fw " << c.firmware << " tag " << c.tag;
        EXPECT_EQ(ShortPingThresholdSet(), c.set)
            << c.code << " fw " << c.firmware << " tag " << c.tag;
    }
}

// With no sensors pointer, a built-in set still comes back, and a combination without a built-in
// set returns false and leaves the default set.
TEST(ThresholdModule, FileValuesNeedNoSensors) {
    EXPECT_TRUE(GetShortPingThresholdSet(102, 5, -1));
    EXPECT_EQ(ShortPingThresholdSet(), (ThresholdSet{13, 8, 0, 0, 3750, 5000, 7500}));
    EXPECT_FALSE(GetShortPingThresholdSet(106, 70, -1));
    EXPECT_EQ(ShortPingThresholdSet(), (ThresholdSet{19, 0, 0, 0, 0, 0, 0}));
}

// Each of these calls ends in a built-in set or in the default, so none of them may read a
// property, and the summed read count must stay 0.
TEST(ThresholdModule, BuiltInSetsDoNotTalkToTheSensor) {
    FakeSensors sensors;
    GetShortPingThresholdSet(142, 4, 5, &sensors);
    GetShortPingThresholdSet(102, 14, 5, &sensors);
    GetShortPingThresholdSet(101, 40, 5, &sensors);
    EXPECT_EQ(sensors.Reads(), 0);
}

// Code 106 at firmware 60 reads the tagged sensor, so tags 0 and 33 and a null sensors pointer
// must all raise.
TEST(ThresholdModule, BadTagsForSensorReadsRaise) {
    FakeSensors sensors;
    EXPECT_THROW(GetShortPingThresholdSet(106, 60, 0, &sensors), KestaError);
    EXPECT_THROW(GetShortPingThresholdSet(106, 60, 33, &sensors), KestaError);
    EXPECT_THROW(GetShortPingThresholdSet(106, 60, 5, nullptr), KestaError);
    // A built-in set needs no tag check.
    EXPECT_NO_THROW(GetShortPingThresholdSet(102, 14, 40, &sensors));
}

} // namespace
