/*
 * Writes the fixed CE test configuration into a sensor and checks it. A table built by two macros
 * maps each property name to a pair of lambdas that read and write that Sensor property, with
 * number properties passed through and yes/no properties carried as 0 and 1. WriteCeTestSettings
 * takes the list from CeTestConfiguration and writes each value in list order through that table.
 * It then calls Boot and reads every value back through the same table, collecting what differs.
 * Each name is looked up as a string every time, so every configured name needs a table entry or
 * the program aborts.
 */
#include "core/CeTestSettings.h"

#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"

#include <QLatin1String>
#include <cstdlib>

namespace {
// One property's entry: its name as written in the configuration, plus functions that get and set
// it on a Sensor as a 32-bit value.
struct Access {
    const char* property;
    int32_t (*read)(Sensor&);
    void (*write)(Sensor&, int32_t);
};

// Stringizes P for the name and pastes Set##P for the writer, so CE_NUMBER(Range1) yields
// "Range1", s.Range1() and s.SetRange1(v).
#define CE_NUMBER(P)                                                                               \
    Access {                                                                                       \
#P, [](Sensor & s) -> int32_t { return s.P(); },                                           \
                                                      [](Sensor & s, int32_t v) { s.Set##P(v); }   \
    }
// Reads true as 1 and writes any nonzero value as true, so a configured 1 reads back as 1 and
// compares equal in the check.
#define CE_YES_NO(P)                                                                               \
    Access {                                                                                       \
#P, [](Sensor & s) -> int32_t { return s.P() ? 1 : 0; },                                   \
                                                              [](Sensor & s,                       \
                                                                 int32_t v) { s.Set##P(v != 0); }  \
    }

// Entry order does not matter here, because AccessFor searches by name; the configuration list
// alone decides the writing order.
const Access kAccess[] = {
    CE_NUMBER(AverageLen),
    CE_NUMBER(AlternateCrossovers),
    CE_YES_NO(BoxcarAvg),
    CE_NUMBER(Errors),
    CE_NUMBER(GainSwitchUsecLp),
    CE_NUMBER(GainSwitchUsecSp),
    CE_NUMBER(LockOutLp),
    CE_NUMBER(LostEchomV_or_uA),
    CE_NUMBER(LpThresh1),
    CE_NUMBER(LpThresh2),
    CE_NUMBER(LpThresh3),
    CE_NUMBER(LpThresh4),
    CE_NUMBER(LpThresh2Time),
    CE_NUMBER(LpThresh3Time),
    CE_NUMBER(LpThresh4Time),
    CE_YES_NO(ManualTemperatureCompensation),
    CE_NUMBER(NoEchoTimeout),
    CE_NUMBER(SelfHeatAdjDisabled),
    CE_YES_NO(SoftwareTriggerMode),
    CE_NUMBER(SpThresh1),
    CE_NUMBER(SpThresh2),
    CE_NUMBER(SpThresh3),
    CE_NUMBER(SpThresh4),
    CE_NUMBER(SpThresh2Time),
    CE_NUMBER(SpThresh3Time),
    CE_NUMBER(SpThresh4Time),
    CE_NUMBER(LockoutSpTemp1),
    CE_NUMBER(LockoutSpTemp2),
    CE_NUMBER(LockoutSpTemp3),
    CE_YES_NO(SwitchMode),
    CE_NUMBER(Xmit10V),
    CE_YES_NO(EnhancedCloseTargetCheck),
    CE_NUMBER(Range1),
    CE_NUMBER(Range2),
    CE_NUMBER(mV_or_uA1),
    CE_NUMBER(mV_or_uA2),
};
#undef CE_NUMBER
#undef CE_YES_NO

// Linear search comparing Latin-1 names exactly, case included, returning the first match.
const Access& AccessFor(const char* property) {
    for (const Access& a : kAccess)
        if (QLatin1String(a.property) == QLatin1String(property))
            return a;
    // The configuration and the table above are one list; a name in one only is a build mistake.
    std::abort();
}
} // namespace

// Only mV_or_uA2 depends on the argument. Distances are in 1/128 inch, so Range1 1280 / 128 = 10
// in and Range2 2560 / 128 = 20 in.
QList<CeSetting> CeTestConfiguration(bool currentOutput) {
    return {
        {"AverageLen", 0},
        {"AlternateCrossovers", 1},
        {"BoxcarAvg", 1},
        {"Errors", 0},
        {"GainSwitchUsecLp", 1470},
        {"GainSwitchUsecSp", 1470},
        {"LockOutLp", 1470},
        {"LostEchomV_or_uA", 0},
        {"LpThresh1", 2},
        {"LpThresh2", 0},
        {"LpThresh3", 0},
        {"LpThresh4", 0},
        {"LpThresh2Time", 8000},
        {"LpThresh3Time", 9000},
        {"LpThresh4Time", 10000},
        {"ManualTemperatureCompensation", 0},
        {"NoEchoTimeout", 1},
        {"SelfHeatAdjDisabled", 0},
        {"SoftwareTriggerMode", 1},
        {"SpThresh1", 2},
        {"SpThresh2", 0},
        {"SpThresh3", 0},
        {"SpThresh4", 0},
        {"SpThresh2Time", 8000},
        {"SpThresh3Time", 9000},
        {"SpThresh4Time", 10000},
        {"LockoutSpTemp1", 147},
        {"LockoutSpTemp2", 147},
        {"LockoutSpTemp3", 147},
        {"SwitchMode", 0},
        {"Xmit10V", 0},
        {"EnhancedCloseTargetCheck", 1},
        {"Range1", 1280},
        {"Range2", 2560},
        {"mV_or_uA1", 0},
        {"mV_or_uA2", currentOutput ? 20000 : 10000},
    };
}

QList<ParameterMismatch> WriteCeTestSettings(Sensor& sensor) {
    RoutineLog log("CeTestSettings.WriteCeTestSettings");
    // The output type comes from the sensor itself, so the span's end value matches its kind of
    // output.
    const QList<CeSetting> settings = CeTestConfiguration(sensor.CurrentOutput());
    for (const CeSetting& s : settings)
        AccessFor(s.property).write(sensor, s.value);
    // Boot comes between writing and reading back, so the check sees what the sensor holds after
    // the restart.
    sensor.Boot();
    QList<ParameterMismatch> mismatches;
    for (const CeSetting& s : settings) {
        const int32_t holds = AccessFor(s.property).read(sensor);
        // For example, SwitchMode written as 0 but read as 1 gives {"SwitchMode", "0", "1"}.
        if (holds != s.value)
            mismatches << ParameterMismatch{QLatin1String(s.property), QString::number(s.value),
                                            QString::number(holds)};
    }
    return mismatches;
}
