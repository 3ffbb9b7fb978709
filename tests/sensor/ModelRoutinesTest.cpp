/*
 * Tests the model routines of OndoModule and ModelTable: the per-model record that
 * SetSensorDependentValues fills from sensor code, firmware version and plus code, reseller names,
 * the lookup from name to code, the dual-ping rule, minimum sensing range, timer-1 unit
 * conversions, temperature conversions and the self-heating text. Routines report trouble through
 * the Prompter, so tests that might prompt install a RecordingPrompter with ScopedPrompter and
 * check what was asked, or that nothing was. The final fixture turns the diagnostics log on and
 * checks that each routine's entry is written at its caller's depth, with nested calls one level
 * deeper.
 */
#include "base/DiagnosticLog.h"
#include "base/Prompter.h"
#include "base/TextFile.h"
#include "sensor/ModelTable.h"
#include "sensor/OndoModule.h"
#include "sensor/TemperatureConversion.h"

#include <gtest/gtest.h>

namespace {

// One row per supported code: the model string, the frequency, the nanoseconds per timer-1 tick,
// and the output and transducer flags the record must carry.
struct ModelCase {
    int code;
    const char* model;
    int freq;
    int nsPerTick;
    bool current, commOnly, lowVoltage, dual;
};

// Tick length follows the frequency: 210 gives 200 ns, 150 gives 400 ns and 95 gives 800 ns.
const ModelCase kModelCases[] = {
    {100, "X-510/210", 210, 200, false, false, false, false},
    {101, "X-510/95", 95, 800, false, false, false, false},
    {102, "X-510/150", 150, 400, false, false, false, false},
    {104, "X-515/150", 150, 400, false, true, true, false},
    {105, "X-515/95", 95, 800, false, true, true, false},
    {106, "X-710/160", 150, 400, false, false, false, true},
    {107, "X-710/95", 95, 800, false, false, false, true},
    {140, "X-530/210", 210, 200, true, false, false, false},
    {141, "X-530/95", 95, 800, true, false, false, false},
    {142, "X-530/150", 150, 400, true, false, false, false},
    {146, "X-730/160", 150, 400, true, false, false, true},
    {147, "X-730/95", 95, 800, true, false, false, true},
};

TEST(ModelRoutines, SetSensorDependentValuesFillsEveryModelRowWithoutComplaint) {
    RecordingPrompter prompter;
    ScopedPrompter scope(prompter);
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.code);
        // Firmware 70 with plus code 1 is expected to set PlusEnabled and the dual-ping flag for
        // every code, so both are checked as constants.
        const SensorDependentValues v = OndoModule::SetSensorDependentValues(c.code, 70, 1);
        EXPECT_EQ(v.SensorCode, c.code);
        EXPECT_EQ(v.Model, QString::fromLatin1(c.model));
        EXPECT_EQ(v.ModelFreq, c.freq);
        EXPECT_EQ(v.nSecPerT1Tick, c.nsPerTick);
        EXPECT_EQ(v.CurrentOutput, c.current);
        EXPECT_EQ(v.CommOnlyOutput, c.commOnly);
        EXPECT_EQ(v.LowVoltage, c.lowVoltage);
        EXPECT_EQ(v.DualXduc, c.dual);
        EXPECT_EQ(v.FWVersion, 70);
        EXPECT_TRUE(v.PlusEnabled);
        EXPECT_TRUE(v.DualPingUnit);
    }
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// Code 120 is not in the table. It causes one Error prompt; the fields filled before the table
// lookup (code, firmware, plus, dual-ping, name "Unknown") remain, while Model stays empty and
// ModelFreq stays 0.
TEST(ModelRoutines, IllegalCodeIsReportedAndTheRecordKeepsWhatWasFilled) {
    RecordingPrompter prompter;
    ScopedPrompter scope(prompter);
    const SensorDependentValues v = OndoModule::SetSensorDependentValues(120, 70, 1);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Error"));
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Illegal Sensor Description Code."));
    EXPECT_EQ(v.SensorCode, 120);
    EXPECT_EQ(v.FWVersion, 70);
    EXPECT_TRUE(v.PlusEnabled);
    EXPECT_TRUE(v.DualPingUnit);
    EXPECT_EQ(v.UserModelName, QStringLiteral("Unknown"));
    EXPECT_TRUE(v.Model.isEmpty());
    EXPECT_EQ(v.ModelFreq, 0);
}

// Columns: code, firmware, plus code, expected user model name, PlusEnabled, stored FWVersion, and
// dual-ping flag.
struct DependentCase {
    int code, fw, plusCode;
    const char* userName;
    bool plus;
    int fwField;
    bool dualPing;
};

TEST(ModelRoutines, SetSensorDependentValuesNameAndFlagsByFirmwareAndPlusCode) {
    // In these rows plus codes 1 and 5 turn PlusEnabled on while 0 and 123 leave it off; firmware
    // -1 is stored as 0, while -5 is stored unchanged.
    const DependentCase cases[] = {
        {101, 59, 1, "RQ43", true, 59, false},    // below 60 the name ignores Plus
        {101, 60, 0, "RQ43A-E", false, 60, true}, // 60..68 count as Plus for the name only
        {101, 68, 0, "RQ43A-E", false, 68, true},
        {101, 69, 0, "RQ43A", false, 69, true},
        {101, 69, 5, "RQ43A-E", true, 69, true},
        {101, 70, 123, "", false, 70, true}, // no Plus information: no name
        {101, -1, 1, "", true, 0, false},    // no firmware: no name, no dual-ping rule
        {101, -1, 123, "", false, 0, false},
        {141, 59, 1, "Unknown", true, 59, false},
        {141, 60, 1, "RQ43A-E-I", true, 60, true},
        {142, 69, 0, "Unknown", false, 69, true},
        {102, -5, 0, "RQ42", false, -5, false}, // odd negative versions read as old ones
    };
    for (const DependentCase& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 fw %2 plus %3").arg(c.code).arg(c.fw).arg(c.plusCode).toStdString());
        const SensorDependentValues v =
            OndoModule::SetSensorDependentValues(c.code, c.fw, c.plusCode);
        EXPECT_EQ(v.UserModelName, QString::fromLatin1(c.userName));
        EXPECT_EQ(v.PlusEnabled, c.plus);
        EXPECT_EQ(v.FWVersion, c.fwField);
        EXPECT_EQ(v.DualPingUnit, c.dualPing);
    }
}

struct ResellerCase {
    int code, fw;
    bool plus;
    const char* name;
};

// Codes without a reseller name give "Unknown", including 999; for example, 141 without plus gives
// RQ43A-E-I at firmware 68 but Unknown at 69.
TEST(ModelRoutines, ResellerNames) {
    const ResellerCase cases[] = {
        {100, 10, false, "RQ41"},    {101, 59, true, "RQ43"},      {101, 60, false, "RQ43A-E"},
        {101, 69, false, "RQ43A"},   {101, 69, true, "RQ43A-E"},   {102, 3, false, "RQ42"},
        {102, 64, false, "RQ42A-E"}, {102, 70, false, "RQ42A"},    {104, 70, true, "Unknown"},
        {105, 70, true, "Unknown"},  {106, 1, false, "RT-22-V"},   {107, 1, false, "RT-21-V"},
        {140, 70, true, "Unknown"},  {141, 59, true, "Unknown"},   {141, 68, false, "RQ43A-E-I"},
        {141, 69, false, "Unknown"}, {142, 60, true, "RQ42A-E-I"}, {146, 1, false, "RT-22"},
        {147, 1, false, "RT-21"},    {999, 70, true, "Unknown"},
    };
    for (const ResellerCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 fw %2").arg(c.code).arg(c.fw).toStdString());
        EXPECT_EQ(ModelTable::ResellerName(c.code, c.fw, c.plus), QString::fromLatin1(c.name));
    }
}

// Model strings and reseller or catalogue names all map to codes; any name that does not match
// exactly, including one with a lowercase letter or a trailing space, gives 0.
TEST(ModelRoutines, ModelNameToSensorCodeIsExactAndCaseSensitive) {
    const std::pair<const char*, int> cases[] = {
        {"X-510/210", 100},
        {"RQ41", 100},
        {"X-510/95", 101},
        {"Trivane Plus/V-95", 101},
        {"RQ43A-E", 101},
        {"RQ42A", 102},
        {"Trivane/150 V Plus", 102},
        {"Trivane/TTL-150", 104},
        {"Trivane Plus/TTL-95", 105},
        {"Slimcase/160 V", 106},
        {"RT-22-V", 106},
        {"Slimcase Plus/V-95", 107},
        {"X-530/210", 140},
        {"RQ43A-E-I", 141},
        {"Trivane/I-150", 142},
        {"Slimcase/I-160", 146},
        {"RT-21", 147},
        {"x-510/95", 0},
        {"X-510/95 ", 0},
        {"", 0},
        {"RQ43A-E-I-X", 0},
        {"X-530/160", 0},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(OndoModule::ModelNameToSensorCode(QString::fromLatin1(name)), code) << name;
}

// Each row is code, firmware and expected flag. For code 101 only firmware 4 to 6 of those listed
// are dual-ping; codes 104 to 107, 142, 146 and 147 are dual-ping even at firmware 0; and the
// unknown code 999 gives true.
TEST(ModelRoutines, DualPingUnit) {
    const std::tuple<int, int, bool> cases[] = {
        {100, 60, true}, {100, 59, false}, {101, 3, false},  {101, 4, true},   {101, 6, true},
        {101, 7, false}, {102, 3, false},  {102, 4, true},   {104, 0, true},   {105, 0, true},
        {106, 0, true},  {107, 0, true},   {140, 59, false}, {141, 59, false}, {142, 0, true},
        {146, 0, true},  {147, 0, true},   {999, 60, true},
    };
    for (const auto& [code, fw, expected] : cases)
        EXPECT_EQ(OndoModule::DualPingUnit(code, fw), expected) << code << " fw " << fw;
}

// The last two columns are the range with the check flag off and on. The check lowers the range
// only for some codes and firmware, e.g. code 101 drops from 1536 to 1024 at firmware 60 but not
// at 59.
TEST(ModelRoutines, MinimumSensingRange) {
    struct Case {
        int code, fw, without, with;
    };
    const Case cases[] = {
        {100, 70, 512, 512},   {140, 70, 512, 512},   {101, 4, 1408, 1408}, {101, 5, 768, 768},
        {101, 59, 1536, 1536}, {101, 60, 1536, 1024}, {141, 4, 1536, 1536}, {141, 59, 1536, 1536},
        {141, 60, 1536, 1024}, {102, 70, 768, 512},   {142, 1, 768, 512},   {104, 1, 768, 512},
        {105, 1, 1536, 1024},  {106, 1, 128, 128},    {146, 1, 128, 128},   {107, 1, 512, 512},
        {147, 1, 512, 512},    {120, 70, 512, 512},
    };
    for (const Case& c : cases) {
        SensorDependentValues v;
        v.SensorCode = c.code;
        v.FWVersion = c.fw;
        EXPECT_EQ(OndoModule::MinimumSensingRange(v, false), c.without) << c.code << " " << c.fw;
        EXPECT_EQ(OndoModule::MinimumSensingRange(v, true), c.with) << c.code << " " << c.fw;
    }
}

TEST(ModelRoutines, MinimumSensingRangeTextUsesTheCheckedRangeAndTheUnitSuffix) {
    SensorDependentValues v;
    v.SensorCode = 105; // 1024 with the check: 8 inches
    v.FWVersion = 70;
    // The formatter is passed in, so the test controls the decimals. Units 0 to 3 pick the
    // suffixes cm, inch mark, ft and m, and the factor converts 8 inches: 8 × 2.54 = 20.32, and 8
    // × 0.0254 = 0.2032, shown as 0.20.
    const auto twoPlaces = [](double x) { return QString::number(x, 'f', 2); };
    const std::tuple<int, double, const char*> cases[] = {
        {0, 2.54, "Minimum Sensing Range 20.32 cm"},
        {1, 1.0, "Minimum Sensing Range 8.00\""},
        {2, 1.0 / 12.0, "Minimum Sensing Range 0.67 ft"},
        {3, 0.0254, "Minimum Sensing Range 0.20 m"},
    };
    for (const auto& [unit, factor, text] : cases)
        EXPECT_EQ(OndoModule::MinimumSensingRangeText(v, unit, factor, twoPlaces),
                  QString::fromLatin1(text));
}

// 1 ms at 400 ns per tick is 2500 ticks, and at 800 ns it is 1250. At 210 the tick is 200 ns, so
// 0.0005 ms is 2.5 ticks, rounded up to 3. Code 140 converts from ticks at 400 ns but is
// unsupported the other way. 3125 ticks × 400 ns shows as 1.250 msec, and one 200 ns tick shows as
// 0.000.
TEST(ModelRoutines, Timer1Conversions) {
    RecordingPrompter prompter;
    ScopedPrompter scope(prompter);
    EXPECT_EQ(OndoModule::MSecToTimer1Units(1.0, 150), 2500);
    EXPECT_EQ(OndoModule::MSecToTimer1Units(1.0, 95), 1250);
    EXPECT_EQ(OndoModule::MSecToTimer1Units(0.0005, 210), 3); // 2.5 rounds up
    EXPECT_EQ(OndoModule::MSecToTimer1Units(0.00049, 210), 2);
    EXPECT_DOUBLE_EQ(OndoModule::Timer1UnitsToMSec(2500, 150), 1.0);
    EXPECT_DOUBLE_EQ(OndoModule::Timer1UnitsToMSec(2500, 140), 1.0);
    EXPECT_DOUBLE_EQ(OndoModule::Timer1UnitsToMSec(1250, 95), 1.0);
    EXPECT_DOUBLE_EQ(OndoModule::Timer1UnitsToMSec(5000, 210), 1.0);
    EXPECT_DOUBLE_EQ(OndoModule::Timer1UnitsToUSec(10, 95), 8.0);
    EXPECT_DOUBLE_EQ(OndoModule::Timer1UnitsToUSec(10, 140), 4.0);
    EXPECT_DOUBLE_EQ(OndoModule::Timer1UnitsToUSec(10, 210), 2.0);
    EXPECT_EQ(OndoModule::Timer1UnitsToMSecText(3125, 150), QStringLiteral("1.250 msec"));
    EXPECT_EQ(OndoModule::Timer1UnitsToMSecText(1, 210), QStringLiteral("0.000 msec"));
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// A frequency a conversion does not know causes one prompt under "Unsupported Model" naming that
// frequency, and the conversion gives 0.
TEST(ModelRoutines, UnsupportedFrequencyIsReportedAndGivesZero) {
    RecordingPrompter prompter;
    ScopedPrompter scope(prompter);
    EXPECT_EQ(OndoModule::MSecToTimer1Units(1.0, 140), 0);
    EXPECT_EQ(OndoModule::Timer1UnitsToMSec(100, 160), 0.0);
    EXPECT_EQ(OndoModule::Timer1UnitsToUSec(100, 0), 0.0);
    ASSERT_EQ(prompter.asked.size(), 3);
    for (const auto& q : prompter.asked)
        EXPECT_EQ(q.title, QStringLiteral("Unsupported Model"));
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("140 model frequency is not supported."));
    EXPECT_EQ(prompter.asked[1].text, QStringLiteral("160 model frequency is not supported."));
    EXPECT_EQ(prompter.asked[2].text, QStringLiteral("0 model frequency is not supported."));
}

// Counts start from -50 °C. The false scale adds 135/276.21 per count, so 143 gives about 19.89;
// the true scale adds 0.58651 per count, so 255 gives about 99.56.
TEST(ModelRoutines, TemperatureConversions) {
    using namespace TemperatureConversion;
    EXPECT_NEAR(CountToCelsius(0, false), -50.0, 1e-9);
    EXPECT_NEAR(CountToCelsius(276, false), -50.0 + 135.0 * 276 / 276.21, 1e-9);
    EXPECT_NEAR(CountToCelsius(143, false), 19.893, 1e-3);
    EXPECT_NEAR(CountToCelsius(0, true), -50.0, 1e-9);
    EXPECT_NEAR(CountToCelsius(128, true), 128 * 0.58651 - 50.0, 1e-9);
    EXPECT_NEAR(CountToCelsius(255, true), 99.56, 1e-2);
    EXPECT_NEAR(CelsiusToFahrenheit(-40.0), -40.0, 1e-9);
    EXPECT_NEAR(CelsiusToFahrenheit(100.0), 212.0, 1e-9);
}

// Each count is shown to one decimal, multiplied by the same slope CountToCelsius uses for that
// flag but without the -50 offset: 127 × 135/276.21 ≈ 62.1, and -128 × 0.58651 ≈ -75.1.
TEST(ModelRoutines, SelfHeatingCorrectionsText) {
    EXPECT_EQ(OndoModule::SelfHeatingCorrectionsText({1, -1, 0, 2, -128, 127, 10, 0}, false),
              QStringLiteral("0.5,-0.5,0.0,1.0,-62.6,62.1,4.9,0.0 Deg C"));
    EXPECT_EQ(OndoModule::SelfHeatingCorrectionsText({1, -1, 0, 2, -128, 127, 10, 0}, true),
              QStringLiteral("0.6,-0.6,0.0,1.2,-75.1,74.5,5.9,0.0 Deg C"));
}

} // namespace

namespace {

// The diagnostics log nests a routine's entry under its caller and returns to the caller's depth
// when the routine ends; an error path that skipped an end line would leave later entries adrift.
class DiagnosticsOn : public ::testing::Test {
protected:
    // A fresh run at depth 0 before each test, so the file holds only that test's entries.
    void SetUp() override {
        DiagnosticLog::SetCode(1);
        DiagnosticLog::ResetDepth();
        DiagnosticLog::StartRun();
    }
    // Logging is turned off and the depth reset even when a test fails partway, so no state
    // carries into the next test.
    void TearDown() override {
        DiagnosticLog::SetCode(0);
        DiagnosticLog::ResetDepth();
    }
    static QStringList Lines() { return TextFile::ReadLines(DiagnosticLog::FilePath()); }
};

// Direct calls are indented four spaces; DualPingUnit called from inside SetSensorDependentValues
// is indented eight; called directly it is back at four, and the depth must end at 0.
TEST_F(DiagnosticsOn, ModelRoutinesWriteTheirEntriesNested) {
    RecordingPrompter prompter;
    ScopedPrompter scope(prompter);
    OndoModule::SetSensorDependentValues(101, 70, 1);
    OndoModule::Timer1UnitsToMSec(10, 95);
    OndoModule::Timer1UnitsToUSec(10, 95);
    OndoModule::MSecToTimer1Units(1.0, 95);
    OndoModule::DualPingUnit(100, 1);
    const QStringList expected = {
        "    OndoModule.SetSensorDependentValues", "        OndoModule.DualPingUnit",
        "    OndoModule.Timer1UnitsToMSec",        "    OndoModule.Timer1UnitsToUSec",
        "    OndoModule.MSecToTimer1Units",        "    OndoModule.DualPingUnit",
    };
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(DiagnosticLog::Depth(), 0);
}

} // namespace
