/*
 * Fills a sensitivity-scheme collection with fixed presets taken from constant tables. Each table
 * belongs to one SchemeGroup, and every row in it shares that group's model list, firmware range
 * and Plus flag. BuildSensitivitySchemes clears the collection and then walks the groups in
 * declaration order. Long-ping rows set seven fields through kLongPingFields, while full rows set
 * every field by position. Because the groups are listed in key order, schemes are added in
 * ascending key order, 1 to 72.
 */
#include "sensitivity/SchemeTable.h"

#include "base/DiagnosticLog.h"

#include <span>

namespace {

// Schemes without the Plus capability set only the long-ping thresholds; the rest stays -1.
struct LongPingRow {
    // The key given to master.Add. Keys run on without a gap across the groups in kGroups, so a
    // new row has to fit that sequence.
    int key;
    // Names repeat across groups, for example "Normal" appears in several groups, so only the key
    // tells presets apart in the master collection.
    const char* name;
    // Position i is written to kLongPingFields[i]. For example, row 10 "Normal" sets LpThresh1 = 8
    // and LpThresh4Time = 5000 and touches no short-ping field.
    int32_t values[7]; // LpThresh1-4, LpThresh2Time-4Time
};

// Schemes with the Plus capability set every numeric field, in SchemeField order.
struct FullRow {
    // The key given to master.Add, continuing the same sequence as the long-ping rows.
    int key;
    const char* name;
    // Index i is cast straight to SchemeField, so this order must match the enum order. In row 22,
    // the first value 55 goes to field 0 and the last value 0 goes to Xmit10V.
    int32_t values[kSchemeFieldCount];
};

// clang-format off
// In the accessory names the inch mark after a size is a real double-quote character.
// "X-510/210;X-530/210", "1-39", Plus no
constexpr LongPingRow kGroup1[] = {
    // key, name, LpThresh1-4, LpThresh2Time-4Time
    {1, "Very High", {4, 1, 0, 0, 7500, 42000, 42000}},
    {2, "High", {6, 4, 2, 1, 5000, 10000, 15000}},
    {3, "Normal-High Temperature", {13, 6, 2, 1, 5500, 8000, 15000}},
    {4, "Normal", {8, 5, 2, 1, 5000, 7500, 22000}},
    {5, "Low", {13, 8, 4, 2, 7500, 15000, 22000}},
    {6, "Very Low", {18, 11, 5, 3, 5000, 10000, 22000}},
};

// "X-510/150;X-515/150;X-530/150", "1-39", Plus no
constexpr LongPingRow kGroup2[] = {
    // key, name, LpThresh1-4, LpThresh2Time-4Time
    {7, "Very High", {8, 1, 0, 0, 4000, 8000, 8000}},
    {8, "High", {8, 4, 2, 1, 3000, 4000, 16000}},
    {9, "Normal-High Temperature", {13, 5, 3, 2, 3500, 4000, 5000}},
    {10, "Normal", {8, 5, 3, 2, 3000, 4000, 5000}},
    {11, "Low", {13, 10, 7, 5, 5000, 7500, 10000}},
    {12, "Very Low", {18, 13, 8, 7, 5000, 7500, 20000}},
};

// "X-510/150;X-515/150;X-530/150", "60+", Plus no
constexpr LongPingRow kGroup3[] = {
    // key, name, LpThresh1-4, LpThresh2Time-4Time
    {13, "Very High", {8, 1, 0, 0, 3000, 3500, 4000}},
    {14, "High", {8, 4, 2, 1, 3000, 3500, 4000}},
    {15, "Normal-High Temperature", {18, 6, 3, 2, 3750, 4375, 5000}},
    {16, "Normal", {8, 6, 3, 1, 3750, 4375, 5000}},
    {17, "Low", {13, 10, 7, 2, 5000, 7500, 10000}},
    {18, "Very Low", {18, 13, 6, 2, 5000, 7500, 20000}},
};

// "X-510/150;X-515/150;X-530/150", "60+", Plus yes
constexpr FullRow kGroup4[] = {
    // key, name, LockoutSpTemp1-3, SpThresh1-4, SpThresh2Time-4Time, LockOutLp, LpThresh1-4,
    // LpThresh2Time-4Time, AlternateCrossovers, GainSwitchUsecSp, GainSwitchUsecLp, Xmit10V
    {19, "Very High", {55, 57, 59, 6, 4, 2, 1, 2250, 2500, 2750, 1000, 8, 1, 0, 0, 3000, 3500, 4000, 2, 800, 2000, 0}},
    {20, "High", {55, 57, 59, 7, 5, 2, 1, 2250, 2500, 2750, 1000, 8, 4, 2, 1, 3000, 3500, 4000, 2, 800, 2000, 0}},
    {21, "Normal-High Temperature", {57, 59, 61, 10, 6, 3, 2, 2250, 2500, 2750, 1000, 13, 5, 3, 2, 3750, 4375, 5000, 2, 1000, 2250, 0}},
    {22, "Normal", {55, 57, 59, 8, 6, 3, 1, 2250, 2500, 2750, 1000, 8, 6, 3, 1, 3750, 4375, 5000, 2, 800, 2000, 0}},
    {23, "Low", {55, 57, 59, 12, 7, 4, 2, 2500, 2750, 3000, 1000, 13, 10, 7, 2, 5000, 7500, 10000, 2, 1200, 2500, 0}},
    {24, "Very Low", {55, 57, 59, 18, 13, 6, 2, 2500, 2750, 3000, 1000, 18, 13, 6, 2, 5000, 7500, 20000, 2, 1400, 2750, 0}},
    {25, "Breather Pipe p/n 730872-1 (A)", {118, 118, 118, 8, 6, 3, 1, 3500, 3750, 4000, 2793, 13, 8, 3, 1, 5000, 5625, 6250, 2, 2500, 4775, 0}},
    {26, "Breather Pipe p/n 730872-2 (A)", {88, 88, 88, 8, 6, 3, 1, 3000, 3500, 4000, 1470, 13, 6, 3, 1, 4410, 5145, 5880, 2, 1764, 2900, 0}},
    {27, "Quenby 4\" to 1\" p/n 4917K23 (A)", {55, 57, 59, 8, 6, 3, 1, 2250, 2500, 2750, 1000, 8, 6, 3, 1, 3750, 4375, 5000, 2, 1000, 2250, 0}},
};

// "X-510/95;X-530/95;X-515/95", "1-39", Plus no
constexpr LongPingRow kGroup5[] = {
    // key, name, LpThresh1-4, LpThresh2Time-4Time
    {28, "Very High", {4, 1, 0, 0, 4400, 53000, 53000}},
    {29, "High", {6, 4, 2, 1, 4400, 6500, 8800}},
    {30, "Normal-High Temperature", {18, 6, 2, 1, 5500, 8250, 11000}},
    {31, "Normal", {8, 5, 3, 1, 4400, 6500, 8800}},
    {32, "Low", {13, 8, 5, 2, 4400, 6500, 8800}},
    {33, "Very Low", {14, 11, 8, 5, 4400, 8800, 13250}},
};

// "X-510/95;X-530/95;X-515/95", "60+", Plus no
constexpr LongPingRow kGroup6[] = {
    // key, name, LpThresh1-4, LpThresh2Time-4Time
    {34, "Very High", {4, 1, 0, 0, 3125, 3438, 3750}},
    {35, "High", {6, 4, 2, 1, 3250, 4000, 4750}},
    {36, "Normal-High Temperature", {18, 6, 3, 2, 3750, 5000, 6250}},
    {37, "Normal", {8, 6, 3, 1, 3750, 5000, 6250}},
    {38, "Low", {13, 10, 7, 2, 4000, 6000, 8000}},
    {39, "Very Low", {18, 13, 6, 2, 4000, 6000, 8000}},
};

// "X-510/95;X-530/95;X-515/95", "60+", Plus yes
constexpr FullRow kGroup7[] = {
    // key, name, LockoutSpTemp1-3, SpThresh1-4, SpThresh2Time-4Time, LockOutLp, LpThresh1-4,
    // LpThresh2Time-4Time, AlternateCrossovers, GainSwitchUsecSp, GainSwitchUsecLp, Xmit10V
    {40, "Very High", {85, 90, 95, 6, 4, 2, 1, 1875, 2125, 2375, 2000, 4, 1, 0, 0, 3125, 3438, 3750, 2, 1200, 2200, 0}},
    {41, "High", {85, 90, 95, 7, 5, 2, 1, 1875, 2125, 2375, 2000, 6, 4, 2, 1, 3250, 4000, 4750, 2, 1200, 2200, 0}},
    {42, "Normal-High Temperature", {85, 90, 95, 18, 6, 3, 2, 1875, 2125, 2375, 2200, 18, 6, 3, 2, 3750, 5000, 6250, 2, 1400, 2400, 0}},
    {43, "Normal", {85, 90, 95, 8, 6, 3, 1, 1875, 2125, 2375, 2000, 8, 6, 3, 1, 3750, 5000, 6250, 2, 1200, 2200, 0}},
    {44, "Low", {85, 90, 95, 12, 7, 4, 2, 2000, 2250, 2500, 2300, 13, 10, 7, 2, 4000, 6000, 8000, 2, 1600, 2500, 0}},
    {45, "Very Low", {85, 90, 95, 18, 13, 6, 2, 2000, 2250, 2500, 2400, 18, 13, 6, 2, 4000, 6000, 8000, 2, 1800, 2600, 0}},
    {46, "Metal Bracket", {95, 100, 105, 8, 6, 3, 1, 2250, 2500, 2750, 2000, 13, 8, 3, 1, 3750, 5000, 6250, 2, 1764, 2940, 0}},
    {47, "Dallow unmodified 2\" to 1\" (A)", {95, 100, 105, 8, 6, 3, 1, 1875, 2125, 2375, 2266, 8, 6, 3, 1, 3750, 5000, 6250, 2, 1200, 2200, 0}},
    {48, "Reducer 2\" to 1\" p/n 740785-1 (A)", {85, 90, 95, 8, 6, 3, 1, 1875, 2125, 2375, 2000, 9, 6, 3, 1, 3750, 5000, 6250, 2, 1200, 2200, 0}},
    {49, "Stilling Tube p/n 730835-1 (A)", {90, 95, 100, 13, 8, 3, 1, 1875, 2125, 2375, 2000, 13, 8, 3, 1, 3750, 5000, 6250, 2, 1200, 2200, 0}},
    {50, "Breather Pipe p/n 730872-1 (A)", {135, 135, 135, 18, 8, 3, 1, 2200, 3308, 3675, 2646, 18, 13, 3, 2, 4594, 6431, 7350, 2, 4704, 9000, 0}},
    {51, "Breather Pipe p/n 730872-2 (A)", {103, 103, 103, 18, 8, 3, 1, 1470, 1838, 2205, 2000, 18, 11, 3, 1, 2756, 3675, 4594, 2, 3000, 6600, 0}},
    {52, "Quenby 4\" to 1\" p/n 4917K23 (A)", {90, 95, 100, 13, 8, 3, 1, 1875, 2646, 3675, 2940, 13, 8, 3, 1, 4410, 5145, 5880, 2, 5145, 8085, 0}},
};

// "X-710/160;X-730/160", "60+", Plus no
constexpr LongPingRow kGroup8[] = {
    // key, name, LpThresh1-4, LpThresh2Time-4Time
    {53, "Very High", {8, 1, 0, 0, 1063, 1125, 1188}},
    {54, "High", {8, 4, 2, 1, 1063, 1125, 1188}},
    {55, "Normal", {15, 10, 5, 1, 1063, 1125, 1188}},
    {56, "Low", {16, 12, 6, 2, 1200, 1300, 1400}},
    {57, "Very Low", {18, 14, 8, 3, 1300, 1400, 1500}},
};

// "X-710/160;X-730/160", "60+", Plus yes
constexpr FullRow kGroup9[] = {
    // key, name, LockoutSpTemp1-3, SpThresh1-4, SpThresh2Time-4Time, LockOutLp, LpThresh1-4,
    // LpThresh2Time-4Time, AlternateCrossovers, GainSwitchUsecSp, GainSwitchUsecLp, Xmit10V
    {58, "Very High", {15, 15, 15, 8, 4, 2, 1, 400, 425, 450, 400, 8, 1, 0, 0, 1063, 1125, 1188, 2, 0, 400, 0}},
    {59, "High", {15, 15, 15, 8, 5, 3, 1, 400, 425, 450, 400, 8, 4, 2, 1, 1063, 1125, 1188, 2, 0, 450, 0}},
    {60, "Normal", {15, 15, 15, 8, 6, 3, 1, 400, 425, 450, 400, 15, 10, 5, 1, 1063, 1125, 1188, 2, 0, 500, 0}},
    {61, "Low", {15, 15, 15, 10, 8, 4, 2, 425, 450, 475, 450, 16, 12, 6, 2, 1200, 1300, 1400, 2, 0, 550, 0}},
    {62, "Very Low", {15, 15, 15, 12, 10, 6, 2, 450, 475, 500, 500, 18, 14, 8, 3, 1300, 1400, 1500, 2, 0, 600, 0}},
};

// "X-710/95;X-730/95", "60+", Plus no
constexpr LongPingRow kGroup10[] = {
    // key, name, LpThresh1-4, LpThresh2Time-4Time
    {63, "Very High", {5, 2, 1, 0, 1250, 2500, 3750}},
    {64, "High", {6, 3, 1, 0, 1250, 2500, 3750}},
    {65, "Normal", {8, 6, 3, 1, 1250, 2500, 3750}},
    {66, "Low", {12, 10, 6, 2, 1250, 2500, 3750}},
    {67, "Very Low", {18, 12, 8, 2, 1250, 2500, 3750}},
};

// "X-710/95;X-730/95", "60+", Plus yes
constexpr FullRow kGroup11[] = {
    // key, name, LockoutSpTemp1-3, SpThresh1-4, SpThresh2Time-4Time, LockOutLp, LpThresh1-4,
    // LpThresh2Time-4Time, AlternateCrossovers, GainSwitchUsecSp, GainSwitchUsecLp, Xmit10V
    {68, "Very High", {55, 55, 55, 6, 4, 2, 1, 919, 1103, 1288, 660, 5, 2, 1, 0, 1250, 2500, 3750, 2, 882, 1500, 0}},
    {69, "High", {55, 55, 55, 6, 4, 2, 1, 919, 1103, 1288, 660, 6, 3, 1, 0, 1250, 2500, 3750, 2, 882, 1500, 0}},
    {70, "Normal", {55, 55, 55, 6, 4, 2, 1, 919, 1103, 1288, 660, 8, 6, 3, 1, 1250, 2500, 3750, 2, 882, 1500, 0}},
    {71, "Low", {55, 55, 55, 6, 4, 2, 1, 919, 1103, 1288, 660, 12, 10, 6, 2, 1250, 2500, 3750, 2, 882, 1500, 0}},
    {72, "Very Low", {55, 55, 55, 6, 4, 2, 1, 919, 1103, 1288, 660, 18, 12, 8, 2, 1250, 2500, 3750, 2, 882, 1500, 0}},
};

// clang-format on
struct SchemeGroup {
    // A semicolon-separated list. BuildApplicableSchemes matches a model by searching inside this
    // string.
    const char* modelNames;
    // Read by FwVerMatch, which accepts "a-b" ranges, "n+" lower bounds and single numbers.
    const char* fwVersions;
    // Must equal the caller's Plus flag exactly for the group's schemes to be applicable.
    bool plusEnabled;
    // In every group in kGroups, exactly one of the two spans holds rows and the other is empty.
    std::span<const LongPingRow> longPingRows;
    std::span<const FullRow> fullRows;
};

// In key order. Firmware 40 to 59 has no scheme, and neither have the models.
// clang-format off
const SchemeGroup kGroups[] = {
    {"X-510/210;X-530/210", "1-39", false, kGroup1, {}},
    {"X-510/150;X-515/150;X-530/150", "1-39", false, kGroup2, {}},
    {"X-510/150;X-515/150;X-530/150", "60+", false, kGroup3, {}},
    {"X-510/150;X-515/150;X-530/150", "60+", true, {}, kGroup4},
    {"X-510/95;X-530/95;X-515/95", "1-39", false, kGroup5, {}},
    {"X-510/95;X-530/95;X-515/95", "60+", false, kGroup6, {}},
    {"X-510/95;X-530/95;X-515/95", "60+", true, {}, kGroup7},
    {"X-710/160;X-730/160", "60+", false, kGroup8, {}},
    {"X-710/160;X-730/160", "60+", true, {}, kGroup9},
    {"X-710/95;X-730/95", "60+", false, kGroup10, {}},
    {"X-710/95;X-730/95", "60+", true, {}, kGroup11},
};
// clang-format on

constexpr SchemeField kLongPingFields[7] = {
    SchemeField::LpThresh1,     SchemeField::LpThresh2,     SchemeField::LpThresh3,
    SchemeField::LpThresh4,     SchemeField::LpThresh2Time, SchemeField::LpThresh3Time,
    SchemeField::LpThresh4Time,
};

// Every preset in a group is stamped with the same model, firmware and Plus values taken from the
// group.
SensitivityScheme& AddToGroup(SensitivitySchemes& master, const SchemeGroup& group, int key,
                              const char* name) {
    // The name is converted from UTF-8, so the double-quote inch marks in accessory names pass
    // through unchanged.
    SensitivityScheme& s = master.Add(QString::fromUtf8(name), key);
    s.SetModelNames(QLatin1String(group.modelNames));
    s.SetFWVersions(QLatin1String(group.fwVersions));
    s.SetPlusEnabled(group.plusEnabled);
    // The reference is used at once to set the fields of the scheme just added.
    return s;
}

} // namespace

// Any earlier contents are dropped, so calling this again rebuilds the same 72 presets instead of
// adding keys 1 to 72 a second time.
void BuildSensitivitySchemes(SensitivitySchemes& master) {
    LogDiagnostic(QStringLiteral("OndoModule.BuildSensitivitySchemes - start"));
    master = SensitivitySchemes();
    for (const SchemeGroup& group : kGroups) {
        // Within a group, long-ping rows come before full rows. Since no group has both kinds, key
        // order is kept.
        for (const LongPingRow& row : group.longPingRows) {
            SensitivityScheme& s = AddToGroup(master, group, row.key, row.name);
            for (int i = 0; i < 7; ++i)
                s.SetField(kLongPingFields[i], row.values[i]);
        }
        for (const FullRow& row : group.fullRows) {
            SensitivityScheme& s = AddToGroup(master, group, row.key, row.name);
            // Every field from index 0 up to kSchemeFieldCount is overwritten, so a full row
            // leaves no field at the not-in-scheme value.
            for (int i = 0; i < kSchemeFieldCount; ++i)
                s.SetField(static_cast<SchemeField>(i), row.values[i]);
        }
    }
    LogDiagnostic(QStringLiteral("OndoModule.BuildSensitivitySchemes - end"));
}
