#include "core/EntryChecks.h"
#include "core/EditLimits.h"
#include "core/EditValues.h"
#include "core/RecalledParameters.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
EntryContext Context150() {
    EntryContext c;
    c.record = OndoModule::SetSensorDependentValues(102, 72, 1); // 150 kHz, dual ping, voltage
    c.limits = EditLimitsFor(c.record);
    return c;
}

// Numbers no box can hold, typed or pasted, are refused by the limits; none may overflow on
// the way (the conversions saturate).
TEST(EntryChecks, HugeAndTinyNumbersAreRefusedNotOverflowed) {
    const EntryContext c = Context150();
    struct Case {
        EntryKind kind;
        int number;
    };
    const Case kinds[] = {{EntryKind::Hysteresis, 0},
                          {EntryKind::Output, 1},
                          {EntryKind::SampleRate, 0},
                          {EntryKind::NoEchoTimeout, 0},
                          {EntryKind::ManualTemperature, 0},
                          {EntryKind::LpTime, 2},
                          {EntryKind::SpTime, 3},
                          {EntryKind::GainSwitchLp, 0},
                          {EntryKind::GainSwitchSp, 0},
                          {EntryKind::LockOutLp, 0},
                          {EntryKind::LockoutSp, 1}};
    for (const Case& k : kinds) {
        for (const char* text : {"1e33", "-1e33", "2147483648", "-2147483649"}) {
            SCOPED_TRACE(std::string(text) + " kind " + std::to_string(int(k.kind)));
            const EntryCheck check = CheckEntry(k.kind, k.number, text, c, false);
            EXPECT_TRUE(check.problem.has_value());
            const int32_t value = EntryValue(k.kind, text, c);
            EXPECT_NE(value, std::numeric_limits<int32_t>::min());
        }
    }
    EXPECT_EQ(EntryValue(EntryKind::Distance, "1e33", c), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(EntryValue(EntryKind::Hysteresis, "-1e33", c), std::numeric_limits<int32_t>::max());
}

TEST(EntryChecks, NotANumberIsNamedForEveryNumericBoxButTheDescriptionTakesText) {
    const EntryContext c = Context150();
    EXPECT_EQ(CheckEntry(EntryKind::Output, 1, "2,5V", c, true).problem,
              QStringLiteral("\"2,5V\" is not a number."));
    EXPECT_EQ(CheckEntry(EntryKind::Distance, 1, "far", c, false).problem,
              QStringLiteral("\"far\" is not a number."));
    EXPECT_FALSE(CheckEntry(EntryKind::Description, 0, "Tank 7", c, false).problem);
    EXPECT_EQ(CheckEntry(EntryKind::Description, 0, "Tank\t7", c, false).problem,
              QStringLiteral("User Description contains an illegal character"));
}

// A record a 150 kHz sensor may hold, every box within its field; far distances and the
// values the cases turn on are theirs to set.
EditedParameters HeldRecord(const EntryContext& c, int32_t far, int32_t noEchoTimeout,
                            int32_t manualTemperature, int32_t hysteresis) {
    EditedParameters held;
    held.range1 = 512;
    held.range2 = far;
    held.closeSetpoint = 512;
    held.farSetpoint = far;
    held.userSpecMaxRange = far;
    held.output1 = 0;
    held.output2 = 10000;
    held.noEchoOutput = 10250;
    held.pingInterval = EditValues::PingInterval(20.0, c.record.nSecPerT1Tick);
    held.noEchoTimeout = noEchoTimeout;
    held.manualTemperature = manualTemperature;
    held.threshTime = {500, 1000, 1500};
    held.spThreshTime = {500, 1000, 1500};
    held.gainSwitchUsecLp = 1000;
    held.gainSwitchUsecSp = 500;
    held.lockOutLp = 500;
    held.lockoutSpTemp = {20, 20, 20};
    held.hysteresis = hysteresis;
    return held;
}

// The whole-window check: a value the sensor holds passes even outside the window's limits;
// the same value typed anew does not.
TEST(EntryChecks, FirstProblemExemptsWhatTheSensorHoldsAndRaisesAShortMinimum) {
    const EntryContext c = Context150();
    // Hysteresis beyond the window's limit, as a sensor may leave the factory.
    const EditedParameters held = HeldRecord(
        c, 19968, 10, 100, 250); // beyond the window's limit, as a sensor may leave the factory
    EditedParameters values = held;
    EXPECT_EQ(FirstEntryProblem(values, held, c), std::nullopt);

    values.hysteresis = 251;
    const std::optional<QString> problem = FirstEntryProblem(values, held, c);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->startsWith("Hysteresis must be <= ")) << problem->toStdString();

    values = held;
    const int32_t minimum = DistanceLowerLimit(c.record, false);
    values.range1 = minimum - 1;
    EXPECT_EQ(FirstEntryProblem(values, held, c), std::nullopt);
    EXPECT_EQ(values.range1, minimum) << "one count short of the minimum is the minimum";
    values.range1 = minimum - 2;
    EXPECT_TRUE(FirstEntryProblem(values, held, c)->startsWith("Distance must be >= "));
}

// Factory values (4.00 in) with the close-target check off are below the minimum that check
// sets; changing an unrelated value must not be blocked by them, nor the rules between boxes
// dropped for them.
TEST(EntryChecks, AHeldDistanceIsNotHeldToALimitThatHangsOnAnotherBox) {
    const EntryContext c = Context150();
    EditedParameters held = HeldRecord(c, 12288, 1, 143, 5);
    held.enhancedCloseTargetCheck = false;
    ASSERT_GT(DistanceLowerLimit(c.record, false), 512) << "the case needs a held value below it";

    EditedParameters values = held;
    values.hysteresis = 7;
    EXPECT_EQ(FirstEntryProblem(values, held, c), std::nullopt);
    values = held;
    values.range2 = 12000;
    EXPECT_EQ(FirstEntryProblem(values, held, c), std::nullopt);

    // Typed anew, the same limit holds; and the rules between boxes still hold for held values.
    values = held;
    values.closeSetpoint = 510;
    ASSERT_TRUE(FirstEntryProblem(values, held, c));
    EXPECT_TRUE(FirstEntryProblem(values, held, c)->startsWith("Distance must be >= "));
    values = held;
    values.range2 = 512;
    EXPECT_EQ(FirstEntryProblem(values, held, c),
              QStringLiteral("Distances in the linear mode must not be equal."));
    values = held;
    values.farSetpoint = 800; // the held close setpoint is no longer below far - 40 %
    values.hysteresis = 40;
    EXPECT_EQ(
        FirstEntryProblem(values, held, c),
        QStringLiteral("Close Setpoint must be < Far Setpoint - (Far Setpoint X Hysteresis/100)."));
}

TEST(RecalledParameters, BitsOfTheDigitalOutputsAndYesNoBytesGoInAsTheWindowTakesThem) {
    const SensorDependentValues record = OndoModule::SetSensorDependentValues(102, 72, 1);
    EditedParameters v;
    v.digOuts = 16; // close on
    const auto set = [](int address, int32_t n) {
        SettingValue value;
        value.number = n;
        return RecalledSetting{address, value};
    };
    const QStringList notes = RecalledParameters::Apply(
        v, {set(257, 1), set(259, 3), set(92, 3), set(91, 20), set(24, 7)}, record, false);
    EXPECT_EQ(v.digOuts, 1 | 8 | 16) << "no echo on, mid zone \"No Change\" wins, close kept";
    EXPECT_TRUE(v.boxcarAvg);
    EXPECT_EQ(v.averageLen, 4);
    EXPECT_EQ(v.selfHeatAdjDisabled, 1);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes.at(0).contains("[92] = 3: the sensor reads only its lowest bit, so 1"));
    EXPECT_TRUE(notes.at(1).contains("[91] = 20: the sensor reads only its low four bits, so 4"));
}
} // namespace
