#pragma once

#include <QString>
#include <array>
#include <cstdint>

// Every parameter the main window programs, in the units the sensor stores (1/128 inch, mV or
// µA, Timer1 ticks, units of 10 µs for the short-ping blanking, temperature counts). The editor
// gathers it from the edit controls; the programmer writes it and checks it against the sensor.
struct EditedParameters {
    // output (sensors with an analog or switch output only)
    int32_t range1 = 0;
    int32_t range2 = 0;
    int32_t closeSetpoint = 0;
    int32_t farSetpoint = 0;
    int32_t userSpecMaxRange = 0;
    bool switchMode = false;
    int32_t output1 = 0; // mV_or_uA1
    int32_t output2 = 0; // mV_or_uA2
    int32_t noEchoOutput = 0;
    int32_t digOuts = 0; // bit 0 no echo, 1 far, 2 mid, 3 no change, 4 close
    int32_t hysteresis = 0;
    // sampling and misc
    bool softwareTriggerMode = false;
    bool boxcarAvg = false;
    int32_t averageLen = 0;
    int32_t noEchoTimeout = 0;
    int32_t pingInterval = 0;
    bool manualTemperatureCompensation = false;
    int32_t manualTemperature = 0;
    QString userDescription;
    int32_t selfHeatAdjDisabled = 0;
    // long ping
    std::array<int32_t, 4> thresh{};     // Thresh1..4
    std::array<int32_t, 3> threshTime{}; // Thresh2Time..4Time
    int32_t gainSwitchUsecLp = 0;
    int32_t lockOutLp = 0;
    // short ping
    std::array<int32_t, 4> spThresh{};
    std::array<int32_t, 3> spThreshTime{};
    int32_t gainSwitchUsecSp = 0;
    int32_t alternateCrossovers = 0;
    std::array<int32_t, 3> lockoutSpTemp{};
    // model-dependent
    int32_t xmit10V = 0;
    int32_t masterSlave = 0;
    int32_t ledOperation = 0;
    bool enhancedCloseTargetCheck = false;

    bool operator==(const EditedParameters&) const = default;
};
