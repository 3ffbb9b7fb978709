#pragma once

#include "sensitivity/ThresholdSet.h"
#include "waveform/WaveformTrace.h"

#include <QString>
#include <cstdint>

// The capture window a sensor of firmware 60 or later keeps in EEPROM (SpStartTime, SpEndTime,
// LpStartTime, LpEndTime), in Timer1 ticks.
struct CaptureWindowTicks {
    int32_t SpStartTime = 0;
    int32_t SpEndTime = 0;
    int32_t LpStartTime = 0;
    int32_t LpEndTime = 0;
};

// Fills StartUSec, EndUSec and PointCount: the frequency class's defaults, replaced for firmware
// 60 and later by the sensor's own window for the ping (short or long) when it is plausible: a
// start below 200 µs, an end strictly between 10000 and 50000 µs. The caller passes the firmware
// and window of the sensor on line or of the recalled file. An unknown frequency class gives an
// untimed trace (all zero), which is never drawn.
void SetTraceTiming(WaveformTrace& trace, int32_t modelFreq, bool lowVoltage, int32_t fwVersion,
                    const CaptureWindowTicks& window, bool shortPing);

// Fills ThresholdVolts and ThresholdStepUSec from four threshold indexes and the three stage
// times in Timer1 ticks. A stage that is off (index 0) is moved out of reach (200000 µs); stages
// 2 to 4 are put in the order they take over, each keeping its own voltage. With an unknown
// frequency class the stage times cannot be read, so only level 1 is drawn.
void SetTraceThresholds(WaveformTrace& trace, int32_t modelFreq, bool lowVoltage,
                        const ThresholdSet& thresholds);

// Time after the transmit pulse of sample n (from 1): PointCount samples spread evenly from
// StartUSec to EndUSec. The same for every zoom.
double SampleTimeUSec(const WaveformTrace& trace, int32_t sample);

// The threshold in force at a time: level 1, or the last level whose step time has come.
double ThresholdVoltsAt(const WaveformTrace& trace, double timeUSec);

// " at 3.520 mSec." for a stage time in ticks.
QString ThreshTimeString(int32_t modelFreq, int32_t ticks);
