#pragma once

#include "waveform/WaveformFrequencies.h"
#include "waveform/WaveformTrace.h"

#include <QString>
#include <cstdint>
#include <vector>

// Everything a chart of one trace draws, worked out without a chart: the rows of the signal and
// threshold series and the axis span. The viewer, the plot-data export and the command-line
// capture all draw from these rows.

struct PlotOptions {
    // Percent of the full-zoom rows drawn, from the near end; held within kZoomMin to kZoomMax.
    int32_t Zoom = kZoomDefault;
    // Draw every sample of a 95 kHz trace instead of the first 1400.
    bool ExtendedRange = false;
    // 0 cm, 1 inches, 2 feet, 3 metres.
    int DistanceUnit = 1;
};

struct PlotRow {
    int32_t Row = 0; // from 1; also the sample number
    double TimeUSec = 0.0;
    double Distance = 0.0; // in the options' distance unit
    double SignalVolts = 0.0;
    double ThresholdVolts = 0.0;
};

struct AxisRange {
    double XMin = 0.0;
    double XMax = 0.0;
    double YMin = 0.0;
    double YMax = 0.0;
};

struct TracePlot {
    // Fewer than 10 samples, or a trace without timing: the tab shows no chart.
    bool Hidden = true;
    // More rows were asked for than the trace holds ("Index out of range correction.").
    bool PointsCorrected = false;
    std::vector<PlotRow> Rows;
    AxisRange Axes;
};

// Rows at 100 % zoom before they are checked against the samples held: the class's count, every
// sample for 210 kHz, every sample of a 95 kHz trace in extended range.
int32_t PointsAtFullZoom(int32_t modelFreq, bool extendedRange, int32_t sampleCount);

// Rows drawn at a zoom: points × zoom ÷ 100 + 0.5, rounded half to even (50 % of 1400 is 700),
// never more than points and never fewer than 2 (a line needs two ends).
int32_t ZoomedPointCount(int32_t points, int32_t zoom);

// A sample byte as volts: 5 V scale limited to 1.0 … 4.0, or 3 V scale limited to 0.5 … 2.5 on
// low-voltage models.
double SampleVolts(int32_t sample, bool lowVoltage);
// Where volts from SampleVolts sit against those limits: +1 at the top (the signal may have been
// higher), -1 at the bottom, 0 between them.
int SampleRail(double volts, bool lowVoltage);

// Square root of the absolute temperature (K) the temperature count stands for; the speed of
// sound grows with it.
double SoundFactor(double temperatureValue, bool lowVoltage);

// Target distance of an echo heard at a time after the transmit pulse, corrected by RangeCal
// and the temperature; never below 0.
double EchoDistance(double timeUSec, const WaveformSource& source, int distanceUnit);

// "Distance, cm", "Distance, in.", "Distance, ft." or "Distance, m".
QString DistanceAxisTitle(int distanceUnit);

// The rows a chart of this trace draws at these options, and the axis span: the Y axis spans
// the voltage scale (1 to 4 V, or 0.5 to 2.5 V), wider only where a threshold lies outside it.
TracePlot PlotDataRows(const WaveformTrace& trace, const WaveformSource& source,
                       const PlotOptions& options);
