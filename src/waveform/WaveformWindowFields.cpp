/*
 * Gathers into one WaveformTextFields what a text waveform file records about a sensor. Some
 * values are copied straight from the held parameters and the readings. Entry texts are formatted
 * as the window shows them, through EntryText with the context's units. Output choices are
 * unpacked from the digOuts bits. It reads only its three arguments and returns a new value, so
 * every caller gets the same fields for the same inputs.
 */
#include "waveform/WaveformWindowFields.h"

#include "core/DisplayTables.h"
#include "core/EditValues.h"

WaveformTextFields WaveformWindowFields(const EditedParameters& held, const EntryContext& context,
                                        const WaveformWindowReadings& readings) {
    WaveformTextFields t;
    t.serialNumber = readings.serialNumber;
    t.model = readings.model;
    t.presetTemperatureActive = held.manualTemperatureCompensation;
    // EntryText gives the text an entry of this kind shows for the held parameters in the
    // context's units; the sample rate, hysteresis and no-echo timeout below go through the same
    // call.
    t.presetTemperature = EntryText(EntryKind::ManualTemperature, 1, held, context);
    t.temperature = readings.temperature;
    // Readers of these files look for "DEG. F"; the window's own "°F" would be taken for Celsius.
    t.temperatureUnits = context.fahrenheit ? QStringLiteral("Deg. F") : QStringLiteral("Deg. C");
    t.userSpecMaxRange = DisplayTables::DistanceText(held.userSpecMaxRange, context.distanceUnit);
    t.repRate = EntryText(EntryKind::SampleRate, 1, held, context);
    // The four threshold levels come first, then the three step times, each in the order
    // held.thresh and held.threshTime keep them.
    t.thresholds = {held.thresh[0],     held.thresh[1],     held.thresh[2],    held.thresh[3],
                    held.threshTime[0], held.threshTime[1], held.threshTime[2]};
    t.userDescription = held.userDescription;
    t.range = readings.range;
    t.rangeUnits = readings.rangeUnits;
    t.softwareVersion = DisplayTables::VersionText();
    t.firmwareVersion = context.record.FWVersion;
    t.switchMode = held.switchMode;
    t.range1 = held.range1;
    t.range2 = held.range2;
    t.currentOutput = context.record.CurrentOutput;
    t.output1 = held.output1;
    t.output2 = held.output2;
    t.noTargetOutput = held.noEchoOutput;
    t.closeSetpoint = held.closeSetpoint;
    t.farSetpoint = held.farSetpoint;
    // digOuts packs the output choices: bit 0 no echo, bit 1 far, bits 2 and 3 the mid-zone code,
    // bit 4 near. For example digOuts 0x15 (binary 10101) gives near 1, mid code 1, far 0 and no
    // echo 1. Only the two-bit mid code is turned into a list position, through MidZonePosition.
    t.nearOutputIndex = (held.digOuts >> 4) & 1;
    t.midOutputIndex = EditValues::MidZonePosition((held.digOuts >> 2) & 3);
    t.farOutputIndex = (held.digOuts >> 1) & 1;
    t.noEchoOutputIndex = held.digOuts & 1;
    t.userMaxRange = held.userSpecMaxRange;
    t.hysteresis = EntryText(EntryKind::Hysteresis, 1, held, context);
    t.triggerModeIndex = held.softwareTriggerMode ? 1 : 0;
    t.averageTypeIndex = held.boxcarAvg ? 1 : 0;
    t.averageSamplesIndex = held.averageLen;
    t.noEchoTimeout = EntryText(EntryKind::NoEchoTimeout, 1, held, context);
    t.sensitivityScheme = readings.sensitivity;
    // The window's tick box: ticked (1) while the correction is applied.
    t.selfHeatingCorrection = held.selfHeatAdjDisabled == 0 ? 1 : 0;
    t.calVal10V = readings.calVal10V;
    t.lockOutLp = readings.lockOutLp;
    t.enableErrors = readings.enableErrors;
    t.errors = readings.errors;
    return t;
}
