#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

// Which traces a sensor (or a recalled file) has: one long ping; a short and a long ping; or,
// from firmware 60 on, each ping at low and high gain plus the two combined traces.

// 6 from firmware 60 on; 2 for the older models with a short ping (code 101 firmware 4 to 6,
// code 102 firmware 4 to 20, code 142) unless the data comes from a format-3 file; else 1.
// fileFormat: 0 for a live capture, else the data file's format number.
int32_t WaveformTabCount(int32_t sensorCode, int32_t fwVersion, int32_t fileFormat);

// The trace the viewer shows first after a capture or a recall: "Short Pings Combined" with six
// tabs, else the first.
int32_t FirstShownTrace(int32_t tabCount);

// The tab captions of a layout, one per tab. In normal mode the four single-gain tabs of the
// six have empty captions: users see only the combined traces.
QStringList WaveformTabCaptions(int32_t tabCount, bool factoryMode, int32_t fileFormat);

// One capture of a refresh: which trace it fills and what the sensor is asked for.
struct TraceCapture {
    int32_t Trace = 0;
    bool ShortPing = false;
    bool HighGain = false;

    bool operator==(const TraceCapture&) const = default;
};

// The captures of a refresh in the order they are taken; empty for an unknown tab count. With six
// tabs traces 4 and 5 are then combined from 0 and 1, and 2 and 3.
std::vector<TraceCapture> CapturesForLayout(int32_t tabCount);
