/*
 * Checks that the help each control shows agrees with the window's own entry checks. A sensor case
 * becomes an EntryContext holding the sensor record, the edit limits and the display units. For
 * every control that has a box on the sensor, the minimum and maximum quoted in the help are typed
 * back through CheckEntry or CheckDistance. Both must pass, and one step beyond either must fail.
 * Further tables pin the exact units, limit text and field names, and the reasons given for
 * settings a sensor lacks.
 */
#include "core/ParameterHelp.h"
#include "core/DisplayTables.h"
#include "core/EditLimits.h"
#include "core/EntryChecks.h"

#include <gtest/gtest.h>

namespace {
struct SensorCase {
    int code;
    int firmware;
    int plus;
    int distanceUnit;
    bool fahrenheit;
    bool closeTargetCheck;
};

EntryContext ContextOf(const SensorCase& c) {
    EntryContext context;
    // Code 0: no sensor shown, the window's empty record.
    if (c.code != 0)
        context.record = OndoModule::SetSensorDependentValues(c.code, c.firmware, c.plus);
    // The limits are always derived from the record, so they follow the sensor code, firmware and
    // Plus flag given.
    context.limits = EditLimitsFor(context.record);
    context.distanceUnit = c.distanceUnit;
    context.fahrenheit = c.fahrenheit;
    return context;
}

// The box each text control is, as the window's checks know it.
std::optional<EntryBox> BoxOf(const QString& control) {
    // The number is the box's entry number. For distances it runs 1 to 5 and Verdict turns it into
    // a DistanceEntry; for outputs, threshold times and lockouts it is the index in the control's
    // name.
    static const std::map<QString, EntryBox> boxes = {
        {"txtRange1", {EntryKind::Distance, 1}},
        {"txtRange2", {EntryKind::Distance, 2}},
        {"txtCloseSetpoint", {EntryKind::Distance, 3}},
        {"txtFarSetPoint", {EntryKind::Distance, 4}},
        {"txtUserSpecMaxRange", {EntryKind::Distance, 5}},
        {"txtVoltsOrMilliamps1", {EntryKind::Output, 1}},
        {"txtVoltsOrMilliamps2", {EntryKind::Output, 2}},
        {"txtVorIforNoEcho", {EntryKind::Output, 3}},
        {"txtHysteresis", {EntryKind::Hysteresis, 0}},
        {"txtSampleRate", {EntryKind::SampleRate, 0}},
        {"txtNoEchoTimeout", {EntryKind::NoEchoTimeout, 0}},
        {"txtManualTemperature", {EntryKind::ManualTemperature, 0}},
        {"txtLpThresh2Time", {EntryKind::LpTime, 2}},
        {"txtLpThresh3Time", {EntryKind::LpTime, 3}},
        {"txtLpThresh4Time", {EntryKind::LpTime, 4}},
        {"txtSpThresh2Time", {EntryKind::SpTime, 2}},
        {"txtSpThresh3Time", {EntryKind::SpTime, 3}},
        {"txtSpThresh4Time", {EntryKind::SpTime, 4}},
        {"txtGainSwitchUsecLp", {EntryKind::GainSwitchLp, 0}},
        {"txtGainSwitchUsecSp", {EntryKind::GainSwitchSp, 0}},
        {"txtLpLockout", {EntryKind::LockOutLp, 0}},
        {"txtSpLockoutTemp1", {EntryKind::LockoutSp, 1}},
        {"txtSpLockoutTemp2", {EntryKind::LockoutSp, 2}},
        {"txtSpLockoutTemp3", {EntryKind::LockoutSp, 3}},
    };
    const auto it = boxes.find(control);
    // Controls outside this map, such as lists, have no typed value to check.
    return it == boxes.end() ? std::nullopt : std::optional<EntryBox>(it->second);
}

// The smallest step past a limit that the window's checks tell apart, as typed.
double StepOf(EntryKind kind, int distanceUnit) {
    switch (kind) {
    case EntryKind::Distance:
        // two counts of 1/128 inch: one count short of the minimum is taken as the minimum
        return 2.0 / 128.0 * DisplayTables::DistanceFactor(distanceUnit);
    case EntryKind::Output:
    case EntryKind::SampleRate:
        return 0.01;
    case EntryKind::ManualTemperature:
        return 0.1;
    case EntryKind::LpTime:
    case EntryKind::SpTime:
        return 0.001;
    // Lockout times are kept in steps of 10 µs, so anything smaller is not a distinct value.
    case EntryKind::LockoutSp:
        return 10;
    // The remaining kinds are checked one unit past each end.
    default:
        return 1;
    }
}

// The window's verdict on `typed` in the box: the problem, or none.
std::optional<QString> Verdict(const EntryBox& box, double typed, const EntryContext& context,
                               bool closeTargetCheck) {
    // Six decimals keep the step sizes above, down to 0.001, intact in the text the checks parse.
    const QString text = QString::number(typed, 'f', 6);
    if (box.kind != EntryKind::Distance)
        return CheckEntry(box.kind, box.number, text, context, false).problem;
    // The other distances are set to values that never conflict with the one checked, so only the
    // limits decide the verdict.
    DistanceValues others;
    others.range1 = others.range2 = -1; // never equal to the value checked
    others.farSetpoint = 1 << 20;       // the close setpoint stays well below it
    others.closeTargetCheck = closeTargetCheck;
    // The typed distance is turned into counts in the display unit before it is checked.
    const int32_t counts = DisplayTables::DistanceCounts(typed, context.distanceUnit);
    // Entry numbers start at 1 and DistanceEntry at 0, so Range1 is entry 0.
    return CheckDistance(static_cast<DistanceEntry>(box.number - 1), counts, others, context)
        .problem;
}

class ParameterHelpLimits : public ::testing::TestWithParam<SensorCase> {};

// What a tooltip calls the limits is exactly what the window accepts: both ends pass, one step
// beyond either is refused.
TEST_P(ParameterHelpLimits, BothEndsPassAndOneStepBeyondIsRefused) {
    const SensorCase c = GetParam();
    const EntryContext context = ContextOf(c);
    int checked = 0;
    for (const QString& control : ParameterHelp::Controls()) {
        SCOPED_TRACE(control.toStdString());
        const std::optional<ParameterHelpText> help =
            ParameterHelp::For(control, context, c.closeTargetCheck);
        ASSERT_TRUE(help);
        EXPECT_FALSE(help->what.isEmpty());
        // The limit text may be empty only for a control that has no box and is present on the
        // sensor, such as a list.
        EXPECT_FALSE(help->limits.isEmpty() && (BoxOf(control) || !help->onThisSensor));
        const std::optional<EntryBox> box = BoxOf(control);
        if (!box || !help->onThisSensor) {
            EXPECT_TRUE(help->minText.isEmpty());
            continue;
        }
        ASSERT_FALSE(help->minText.isEmpty());
        ASSERT_FALSE(help->unit.isEmpty());
        // The limit text must open with the quoted minimum and maximum joined by " to "; what
        // follows, such as the unit, is not checked here.
        EXPECT_EQ(help->limits.left(help->minText.size() + help->maxText.size() + 4),
                  help->minText + " to " + help->maxText);
        bool ok = false;
        const double lo = help->minText.toDouble(&ok);
        ASSERT_TRUE(ok) << help->minText.toStdString();
        const double hi = help->maxText.toDouble(&ok);
        ASSERT_TRUE(ok) << help->maxText.toStdString();
        const double step = StepOf(box->kind, c.distanceUnit);
        EXPECT_EQ(Verdict(*box, lo, context, c.closeTargetCheck), std::nullopt) << "lowest";
        EXPECT_EQ(Verdict(*box, hi, context, c.closeTargetCheck), std::nullopt) << "highest";
        EXPECT_NE(Verdict(*box, hi + step, context, c.closeTargetCheck), std::nullopt)
            << "above the highest";
        // A negative hysteresis is taken as its size, so only its upper end can be passed.
        if (box->kind != EntryKind::Hysteresis) {
            EXPECT_NE(Verdict(*box, lo - step, context, c.closeTargetCheck), std::nullopt)
                << "below the lowest";
        }
        ++checked;
    }
    // Each sensor case, including the empty record and the low-voltage model, must reach at least
    // ten checked boxes.
    EXPECT_GE(checked, 10);
}

// The cases vary frequency, firmware, Plus, output type, distance unit, °F and the close-target
// check, and end with the empty record.
INSTANTIATE_TEST_SUITE_P(
    Sensors, ParameterHelpLimits,
    ::testing::Values(SensorCase{102, 72, 1, 1, false, false}, // 150 kHz dual ping, inches
                      SensorCase{102, 72, 1, 0, true, true},   // the same, cm, °F, check on
                      SensorCase{146, 65, 1, 3, false, false}, // current output, metres
                      SensorCase{101, 59, 0, 2, false, false}, // 95 kHz before firmware 60, feet
                      SensorCase{100, 70, 0, 1, false, false}, // 210 kHz
                      SensorCase{140, 70, 1, 1, true, false},  // 210 kHz current output, °F
                      SensorCase{104, 70, 0, 1, false,
                                 false}, // low-voltage, no analog or switch output
                      SensorCase{0, 0, 0, 1, false, false})); // no sensor shown

// The exact text per control. With the close-target check on, Range1's lowest value drops from
// 6.00 to 4.00 in. The range 15.24 to 457.20 cm is 6 to 180 in., and -40.0 to 158.0 °F is -40 to
// 70 °C. 26.214 msec is the field's top of 65535 times 0.4 µs. Field names carry the byte address
// or byte span in brackets.
TEST(ParameterHelp, TellsUnitLimitsAndFieldInTheWindowsUnits) {
    struct Row {
        SensorCase sensor;
        const char* control;
        const char* unit;
        const char* limits;
        const char* field;
    };
    const char* micro = "\u00B5s";
    const Row rows[] = {
        {{102, 72, 1, 1, false, false},
         "txtRange1",
         "in.",
         "6.00 to 180.00 in.",
         "LinearModeRange1 [73:74]"},
        {{102, 72, 1, 1, false, true},
         "txtRange1",
         "in.",
         "4.00 to 180.00 in.",
         "LinearModeRange1 [73:74]"},
        {{102, 72, 1, 0, false, false},
         "txtFarSetPoint",
         "cm",
         "15.24 to 457.20 cm",
         "FarSetpointDistance [83:84]"},
        {{146, 65, 1, 1, false, false},
         "txtVoltsOrMilliamps2",
         "mA",
         "3.80 to 20.50 mA",
         "LinearModeRange2Output [79:80]"},
        {{102, 72, 1, 1, true, false},
         "txtManualTemperature",
         "\u00B0F",
         "-40.0 to 158.0 \u00B0F",
         "ManualPresetTemp [96]"},
        {{102, 72, 1, 1, false, false},
         "txtLpThresh3Time",
         "msec after the ping",
         "0.000 to 26.214 msec",
         "LongPingThreshSwitchTime3 [36:37]"},
        {{102, 72, 1, 1, false, false},
         "txtHysteresis",
         "% of the far setpoint",
         "0 to 75 %",
         "Hysteresis [90]"},
        {{102, 72, 1, 1, false, false}, "cboLpThresh2", "V", "", "LongPingThresh2 [31]"},
        {{102, 72, 1, 1, false, false}, "cboMidZone", "", "", "DigitalOutputs [88]"},
        {{102, 72, 1, 1, false, false},
         "txtUserDescription",
         "",
         "Up to 32 characters: letters, digits, blanks and the printable signs.",
         "UserDescription [41:72]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        const auto help =
            ParameterHelp::For(r.control, ContextOf(r.sensor), r.sensor.closeTargetCheck);
        ASSERT_TRUE(help);
        EXPECT_TRUE(help->onThisSensor);
        EXPECT_EQ(help->unit, QString::fromUtf8(r.unit));
        EXPECT_EQ(help->limits, QString::fromUtf8(r.limits));
        EXPECT_EQ(help->field, r.field);
    }
    // The lockout field holds 0 to 255 in steps of 10 µs, which gives 0 to 2550 µs.
    const auto lockout =
        ParameterHelp::For("txtSpLockoutTemp2", ContextOf({102, 72, 1, 1, false, false}), false);
    ASSERT_TRUE(lockout);
    EXPECT_EQ(
        lockout->limits,
        QString::fromUtf8("0 to 2550 %1, kept in steps of 10 %1").arg(QString::fromUtf8(micro)));
}

// For a setting the sensor lacks, the help gives the reason in its limit text and quotes no
// minimum. The reasons here are firmware before 60, single ping, no analog or switch output, and a
// low-voltage supply.
TEST(ParameterHelp, ASettingTheSensorLacksSaysWhy) {
    struct Row {
        SensorCase sensor;
        const char* control;
        const char* reason;
    };
    const Row rows[] = {
        {{101, 59, 0, 1, false, false}, "txtGainSwitchUsecLp", "firmware 60 and later"},
        {{101, 59, 0, 1, false, false}, "cboLedOperation", "firmware 60 and later"},
        {{101, 59, 0, 1, false, false}, "txtSpThresh2Time", "dual-ping"},
        {{104, 70, 0, 1, false, false}, "txtRange1", "no analog or switch output"},
        {{104, 70, 1, 1, false, false}, "cboTransmitPower", "standard supply"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        const auto help = ParameterHelp::For(r.control, ContextOf(r.sensor), false);
        ASSERT_TRUE(help);
        EXPECT_FALSE(help->onThisSensor);
        EXPECT_TRUE(help->limits.contains(r.reason)) << help->limits.toStdString();
        EXPECT_TRUE(help->minText.isEmpty());
    }
}

// An unknown control gets no help. The list of controls must hold each name only once, since
// removeDuplicates returns how many names it removed.
TEST(ParameterHelp, UnknownControlsHaveNone) {
    EXPECT_FALSE(
        ParameterHelp::For("cboSensorID", ContextOf({102, 72, 1, 1, false, false}), false));
    QStringList names = ParameterHelp::Controls();
    EXPECT_EQ(names.removeDuplicates(), 0);
}
} // namespace
