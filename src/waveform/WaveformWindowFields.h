#pragma once

#include "core/EditedParameters.h"
#include "core/EntryChecks.h"
#include "waveform/WaveformFile.h"

#include <QString>

// The main window's values that a text waveform file records, worked out from what the window
// holds for a sensor: the stored parameters in the window's texts, and its live read-outs. The
// window and the command-line tool both save through this, so their files agree.
struct WaveformWindowReadings {
    QString serialNumber;
    QString model;
    QString temperature;   // the read-out's number, as shown
    QString range;         // the distance read-out ("No Echo" without a target)
    QString rangeUnits;    // its unit, empty without a target
    QString sensitivity;   // the sensitivity preset's name
    int32_t calVal10V = 0; // four values read from the sensor for the file
    int32_t lockOutLp = 0;
    int32_t enableErrors = 0;
    int32_t errors = 0;
};

// held: the parameters as the sensor holds them; context: the sensor's record and the units.
WaveformTextFields WaveformWindowFields(const EditedParameters& held, const EntryContext& context,
                                        const WaveformWindowReadings& readings);
