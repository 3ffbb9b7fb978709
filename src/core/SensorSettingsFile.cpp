/*
 * Builds the data a sensor settings file is written from, with no window involved.
 * UneditedSettingsView turns parameters already read from a sensor, plus the model's controls
 * taken from its record, into the view an untouched main window would show.
 * CollectSettingsFileData then reads identity and stored values afresh from the sensor, and copies
 * from that view the choices, the typed texts and which optional sections appear. Each optional
 * block is queried from the sensor only when the view marks it shown, so the view decides which
 * sensor properties are read.
 */
#include "core/SensorSettingsFile.h"

#include "core/ModelControls.h"
#include "core/SensorProgrammer.h"
#include "sensor/Sensor.h"

SettingsFileView UneditedSettingsView(const EditedParameters& held,
                                      const SensorDependentValues& record) {
    // The model's controls decide which optional sections are marked shown; every other flag is
    // fixed the way an unedited window sets it.
    const ModelControls c = ModelControlsFor(record);
    SettingsFileView view;
    view.switchMode = held.switchMode;
    // The file keeps hysteresis and no-echo timeout as the window's typed text, so the numbers
    // become text here; for example, 12 gives "12".
    view.hysteresisText = QString::number(held.hysteresis);
    // These are positions in two-entry lists: boxcar averaging is entry 1 and the other choice is
    // entry 0, and trigger mode works the same way with software triggering at 1.
    view.averageTypePosition = held.boxcarAvg ? 1 : 0;
    view.noEchoTimeoutText = QString::number(held.noEchoTimeout);
    view.triggerModePosition = held.softwareTriggerMode ? 1 : 0;
    view.manualTemperatureCompensation = held.manualTemperatureCompensation;
    view.userDescription = held.userDescription;
    view.selfHeatingCorrectionShown = true;
    // The box is ticked when correction is on, meaning SelfHeatAdjDisabled is 0; any nonzero value
    // leaves it clear.
    view.selfHeatingCorrectionTicked = held.selfHeatAdjDisabled == 0;
    view.minSensingRangeShown = c.closeTargetCheck;
    // Only 0 (clear) and 1 (ticked) arise here; this function never produces the grey state 2.
    view.minSensingRangeState = held.enhancedCloseTargetCheck ? 1 : 0;
    view.shortPingBlankingShown = c.shortPing;
    view.shortPingThresholdsShown = c.shortPing;
    view.shortPingGainSwitchTimeShown = c.shortPing;
    view.shortPingEndOfDetectionShown = c.shortPing;
    // The long-ping gain fields stay on screen for older firmware but are closed to edits
    // there: that firmware does not use them, so the file leaves them out as well.
    view.longPingBlankingShown = c.longPingGain;
    // Long-ping thresholds are marked shown for every model.
    view.longPingThresholdsShown = true;
    view.longPingGainSwitchTimeShown = c.longPingGain;
    view.manualBlankingShown = c.shortPing;
    // Manual blanking always starts in state 0 in an unedited view.
    view.manualBlankingState = 0;
    return view;
}

SettingsFileData CollectSettingsFileData(Sensor& s, const SettingsFileView& view) {
    SettingsFileData d;
    d.firmwareVersion = s.FWVersion();
    d.userModelName = s.UserModelName();
    d.storedPartNumber = s.PartNumber();
    d.serialNumber = s.SerNum();
    d.idTag = s.IDTag();
    d.sensorCode = s.SensorCode();
    d.errorCode = s.Errors();
    d.lowVoltage = s.LowVoltage();
    d.commOnlyOutput = s.CommOnlyOutput();
    // Self-heating corrections, and the LED, transformer power and master/slave settings further
    // down, are read only from firmware version 60 on; below that they stay as SettingsFileData
    // initialises them.
    if (d.firmwareVersion >= 60)
        d.selfHeatingCorrections = s.SelfHeatingCorrections();

    // A communication-only sensor has no analog or switch output, so the whole output block is
    // left out, including the view's switch mode and typed texts.
    if (!d.commOnlyOutput) {
        d.switchMode = view.switchMode;
        d.range1 = s.Range1();
        d.range2 = s.Range2();
        d.output1 = s.mV_or_uA1();
        d.output2 = s.mV_or_uA2();
        d.noEchoOutput = s.LostEchomV_or_uA();
        d.closeSetpoint = s.CloseSetpointDist();
        d.farSetpoint = s.FarSetpointDist();
        // Packs the five output flags into one byte through the programmer's helper, from bit 0
        // (no echo) to bit 4 (close).
        d.digitalOutputs = DigitalOutputsOf(s);
        d.userMaxRange = s.UserSpecMaxRange();
        d.hysteresisText = view.hysteresisText;
        d.pingInterval = s.PingInterval();
        d.averageTypePosition = view.averageTypePosition;
        d.averageLength = s.AverageLen();
        d.noEchoTimeoutText = view.noEchoTimeoutText;
        d.triggerModePosition = view.triggerModePosition;
    }

    d.manualTemperatureCompensation = view.manualTemperatureCompensation;
    d.manualPresetTemperature = s.ManualTemperature();
    d.userDescription = view.userDescription;
    d.selfHeatingCorrectionShown = view.selfHeatingCorrectionShown;
    d.selfHeatingCorrectionTicked = view.selfHeatingCorrectionTicked;
    d.minSensingRangeShown = view.minSensingRangeShown;
    d.minSensingRangeState = view.minSensingRangeState;
    if (d.firmwareVersion >= 60) {
        d.ledMode = s.LedOperation();
        d.transformerPower = s.Xmit10V();
        d.masterSlave = s.MasterSlave();
    }
    d.enableErrorReport = s.EnableErrors();
    // Read only for sensor code and firmware combinations that have it, and only below version 60.
    // For example, firmware 59 with a qualifying code reads it, while firmware 60 never does.
    if (HasLockoutEnableTemperature(d.sensorCode, d.firmwareVersion) && d.firmwareVersion < 60)
        d.lockoutEnableTemperature = s.LockoutEnableTemperature();

    d.shortPingBlankingShown = view.shortPingBlankingShown;
    // The shown flag is copied with each block so the writer knows to include it, and the block's
    // values are fetched only when that flag is set.
    if (d.shortPingBlankingShown)
        d.shortPingBlankingTimes = {s.LockoutSpTemp1(), s.LockoutSpTemp2(), s.LockoutSpTemp3()};
    d.shortPingThresholdsShown = view.shortPingThresholdsShown;
    if (d.shortPingThresholdsShown) {
        // Four levels but three switch times: the times belong to levels 2 to 4, since the first
        // level has no switch time.
        d.shortPingThresholds = {s.SpThresh1(), s.SpThresh2(), s.SpThresh3(), s.SpThresh4()};
        d.shortPingSwitchTimes = {s.SpThresh2Time(), s.SpThresh3Time(), s.SpThresh4Time()};
    }
    d.shortPingGainSwitchTimeShown = view.shortPingGainSwitchTimeShown;
    if (d.shortPingGainSwitchTimeShown)
        d.shortPingGainSwitchTime = s.GainSwitchUsecSp();
    d.shortPingEndOfDetectionShown = view.shortPingEndOfDetectionShown;
    if (d.shortPingEndOfDetectionShown)
        d.shortPingEndOfDetectionIndex = s.AlternateCrossovers();
    d.longPingBlankingShown = view.longPingBlankingShown;
    if (d.longPingBlankingShown)
        d.longPingBlankingTime = s.LockOutLp();
    d.longPingThresholdsShown = view.longPingThresholdsShown;
    if (d.longPingThresholdsShown) {
        d.longPingThresholds = {s.Thresh1(), s.Thresh2(), s.Thresh3(), s.Thresh4()};
        d.longPingSwitchTimes = {s.Thresh2Time(), s.Thresh3Time(), s.Thresh4Time()};
    }
    d.longPingGainSwitchTimeShown = view.longPingGainSwitchTimeShown;
    if (d.longPingGainSwitchTimeShown)
        d.longPingGainSwitchTime = s.GainSwitchUsecLp();
    d.manualBlankingShown = view.manualBlankingShown;
    d.manualBlankingState = view.manualBlankingState;
    return d;
}
