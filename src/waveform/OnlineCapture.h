#pragma once

#include "sensitivity/ThresholdSet.h"
#include "waveform/TraceSetup.h"
#include "waveform/WaveformLayout.h"
#include "waveform/WaveformTrace.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class Sensor;

// Fetching a waveform from a sensor on the bus, as the viewer and the command-line tool both do:
// what is read from the sensor before it is disturbed, the transfer with the other sensors
// silenced around it, and the trace a transfer becomes.

// Everything a capture reads from the sensor before it disturbs it.
struct CaptureSettings {
    WaveformSource source;
    QString model;
    int32_t idTag = 0;
    CaptureWindowTicks window;
    ThresholdSet shortPing;
    ThresholdSet longPing;
    int32_t gainSwitchSp = 0;
    int32_t gainSwitchLp = 0;
    bool targetDetected = false; // the sensor's own reading at that moment
    int32_t range = 0;
};

// One fresh status frame (the temperature the echo's distance is worked out with) and the
// settings that shape the traces. Link errors go to the caller.
CaptureSettings ReadCaptureSettings(Sensor& sensor);

// One waveform transfer. With other sensors on the bus, the selected one is made deaf just long
// enough to miss the silence that then goes to everyone, and hears its request after it; before
// returning, the others are given time to listen again (`idle` runs meanwhile: the window lets
// its events run there; without it the thread sleeps). Link errors go to the caller, after
// that time.
std::vector<uint8_t> CaptureOnline(Sensor& sensor, bool othersOnBus, int32_t modelFreq,
                                   bool shortPing, bool highGain, int32_t retries,
                                   const std::function<void()>& idle = {});

// The same for the first `blocks` 80-byte blocks only (the factory scope capture), once the
// sensor has been told where to stop.
std::vector<uint8_t> CaptureOnlineBlocks(Sensor& sensor, bool othersOnBus, int32_t modelFreq,
                                         bool shortPing, bool highGain, int32_t retries,
                                         int32_t blocks, const std::function<void()>& idle = {});

// A captured trace given its timing, thresholds and gain-switch time. A high-gain capture is the
// same ping as its low-gain partner: it is drawn against the same staircase. Short pings use
// their own thresholds only where the layout has short pings (more than one tab).
void SetUpCapturedTrace(WaveformTrace& trace, const CaptureSettings& settings, bool shortPing,
                        int tabCount);

// Every capture of the list, each transfer tried once more when it fails, each trace set up as
// the viewer sets it up; with six tabs the combined traces follow their high-gain captures.
// Link errors of a second failure go to the caller.
WaveformTraces CaptureTraces(Sensor& sensor, const CaptureSettings& settings, int32_t tabCount,
                             const std::vector<TraceCapture>& captures, bool othersOnBus,
                             int32_t retries, const std::function<void()>& idle = {});
