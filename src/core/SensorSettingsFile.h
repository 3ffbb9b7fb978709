#pragma once

#include "core/EditedParameters.h"
#include "params/SettingsFileWriter.h"
#include "sensor/OndoModule.h"

class Sensor;

// A settings file of a sensor, gathered without a window: the identity and stored values come
// fresh from the sensor; the choices and typed texts a file keeps as the window showed them, and
// which optional fields it holds, come from a view. The main window builds the view from its
// controls; the command-line tool from what the window shows for the sensor when nobody has
// edited it.
struct SettingsFileView {
    bool switchMode = false;
    QString hysteresisText;
    int32_t averageTypePosition = 0;
    QString noEchoTimeoutText;
    int32_t triggerModePosition = 0;
    bool manualTemperatureCompensation = false;
    QString userDescription;
    bool selfHeatingCorrectionShown = false;
    bool selfHeatingCorrectionTicked = false;
    bool minSensingRangeShown = false;
    int32_t minSensingRangeState = 0; // 0 clear, 1 ticked, 2 grey
    bool shortPingBlankingShown = false;
    bool shortPingThresholdsShown = false;
    bool shortPingGainSwitchTimeShown = false;
    bool shortPingEndOfDetectionShown = false;
    bool longPingBlankingShown = false;
    bool longPingThresholdsShown = false;
    bool longPingGainSwitchTimeShown = false;
    bool manualBlankingShown = false;
    int32_t manualBlankingState = 0;
};

// The view of a main window that has just shown `held`, read from a sensor of this record.
SettingsFileView UneditedSettingsView(const EditedParameters& held,
                                      const SensorDependentValues& record);

// Reads what the file needs from the sensor. Link errors go to the caller.
SettingsFileData CollectSettingsFileData(Sensor& sensor, const SettingsFileView& view);
