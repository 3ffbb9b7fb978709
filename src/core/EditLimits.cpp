#include "core/EditLimits.h"

namespace {
// Per frequency class. Distances follow what the transducer can still hear; times follow the
// Timer1 tick, since the sensor keeps the step times in one 16-bit word of ticks
// (65535 ticks × 0.8 / 0.4 / 0.2 µs); the short-ping blanking is one byte of 10 µs steps.
struct ClassLimits {
    int32_t freq;
    int32_t distanceMax;      // 1/128 inch
    int32_t sampleRateMax;    // samples per second
    int32_t thresholdTimeMax; // µs
    int32_t gainSwitchLpMax;  // µs
    int32_t gainSwitchSpMax;  // µs
    int32_t lockOutLpMax;     // µs
};

// clang-format off
//   freq  distance max (1/128 in)  rate  step time  gain Lp  gain Sp  blanking Lp
constexpr ClassLimits kClasses[] = {
    {  95, 46080 /* 30 ft */,          20,   52428,     20000,   10000,   20000},
    { 140, 23040 /* 15 ft */,          40,   26214,     12000,    8000,   10000},
    { 150, 23040 /* 15 ft */,          40,   26214,     12000,    8000,   10000},
    { 210,  7808 /* 61 in */,          50,   13107,      6000,    4000,    5000},
};
// clang-format on

constexpr int32_t kDistanceFloor = 128; // 1 inch

const ClassLimits& ClassOf(int32_t freq) {
    for (const ClassLimits& c : kClasses)
        if (c.freq == freq)
            return c;
    return kClasses[0];
}
} // namespace

int32_t DistanceMinimum(const SensorDependentValues& sensor, bool closeTargetCheck) {
    return OndoModule::MinimumSensingRange(sensor, closeTargetCheck);
}

int32_t DistanceLowerLimit(const SensorDependentValues& s, bool closeTargetCheck) {
    // The factory starts the span of the 210 kHz parts at 1 inch, inside their 4-inch minimum
    // sensing range, and ships their setpoints there too: a distance that close is a valid
    // setting (the output holds its end value), so those parts keep the 1-inch floor.
    if (s.ModelFreq == 210)
        return kDistanceFloor;
    const bool closeRangeModel = s.SensorCode == 107 || s.SensorCode == 147 || s.DualPingUnit;
    return closeRangeModel ? DistanceMinimum(s, closeTargetCheck) : kDistanceFloor;
}

EditLimits EditLimitsFor(const SensorDependentValues& s) {
    const ClassLimits& c = ClassOf(s.ModelFreq);
    EditLimits l;
    // Single-ping models may start a span or put a setpoint closer than they can measure (the
    // factory puts distance 1 of the 210 kHz parts at 1 inch): the output then holds its end
    // value. The close-range models check against their minimum sensing range instead.
    l.distance = {kDistanceFloor, c.distanceMax};
    l.hysteresis = {0, 75};
    // Current loops run 4 to 20 mA with room for the fault levels either side; voltage outputs
    // 0 to 10 V with the same room above; the logic-level output of the low-voltage models 0 to 5
    // V.
    if (s.CurrentOutput)
        l.output = {3800, 20500};
    else if (s.LowVoltage)
        l.output = {0, 5000};
    else
        l.output = {0, 10250};
    l.sampleRate = {1, c.sampleRateMax};
    l.noEchoTimeout = {1, 255};
    // The preset temperature is one byte of counts: about -50 to 74 °C on standard supplies and
    // -50 to 99 °C on the low-voltage models; the sensors are rated to 70 and 85 °C.
    l.manualTemperature = s.LowVoltage ? EditLimit{-40, 85} : EditLimit{-40, 70};
    l.thresholdTime = {0, c.thresholdTimeMax};
    // The long-ping gain switch and blanking time exist from firmware 60 on; before that the
    // boxes are disabled and nothing is accepted.
    if (s.FWVersion >= 60) {
        l.gainSwitchLp = {0, c.gainSwitchLpMax};
        l.lockOutLp = {0, c.lockOutLpMax};
    }
    l.gainSwitchSp = {0, c.gainSwitchSpMax};
    l.lockoutSp = {0, 2550};
    return l;
}
