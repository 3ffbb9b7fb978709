#pragma once

#include "sensor/OndoModule.h"

// Which model-dependent settings a sensor has, from its capabilities. One table, so the window,
// the settings files and the programming order agree on it.
struct ModelControls {
    bool transmitPower = false;    // Xmit10V: Plus firmware 60+ on standard-supply models
    bool masterSlave = false;      // MasterSlave: firmware 60+
    bool ledOperation = false;     // LedOperation: firmware 60+
    bool longPingGain = false;     // GainSwitchUsecLp and LockOutLp: firmware 60+
    bool shortPing = false;        // the short-ping detection settings: dual-ping units
    bool closeTargetCheck = false; // EnhancedCloseTargetCheck: where it changes the minimum range
    bool analogOrSwitchOutput = true;
};

ModelControls ModelControlsFor(const SensorDependentValues& values);
