#pragma once

#include <cstdint>

// What a capture looks like for each transducer frequency class.
struct WaveformFrequency {
    int32_t ModelFreq;
    // Samples of one capture and the default window they span.
    int32_t PointCount;
    double StartUSec;
    double EndUSec;
    double EndUSecLowVoltage;
    double TicksPerUSec;
    // How long the other sensors on the bus are told to stay silent around a capture.
    int32_t IgnoreMSec;
    // Rows drawn at 100 % zoom; 0 draws every sample.
    int32_t PointsShown;
    // Extended range draws every sample instead of PointsShown.
    bool ExtendedRangeShowsAll;
};

// The row of a frequency class, or nullptr for a class captures are not defined for.
const WaveformFrequency* FindWaveformFrequency(int32_t modelFreq);

// Milliseconds the other sensors stay silent while this one transfers its waveform: 1600 for
// every class but 140, 150 and 210.
int32_t GetIgnoreCommTime(int32_t modelFreq);

// Milliseconds as the silence command counts them (units of 51.2 µs), rounded to the nearest
// unit and held within what the command carries (0 to 65535).
int32_t IgnoreCommUnits(double milliseconds);

// The zoom slider, in percent of the rows drawn at full zoom. Opening shows the whole trace;
// below 5 % a 400-sample trace would shrink to a handful of rows.
inline constexpr int32_t kZoomMin = 5;
inline constexpr int32_t kZoomMax = 100;
inline constexpr int32_t kZoomDefault = 100;
static_assert(1 <= kZoomMin && kZoomMin < kZoomMax, "the zoom control needs a range to slide in");
static_assert(kZoomDefault == kZoomMax, "the viewer opens on the whole trace");
