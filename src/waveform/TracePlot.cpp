#include "waveform/TracePlot.h"

#include "core/DisplayTables.h"
#include "waveform/TraceSetup.h"

#include <algorithm>
#include <cmath>

namespace {
// Fewer samples than this make no picture worth drawing.
constexpr int32_t kMinSamplesShown = 10;
constexpr int32_t kMinRows = 2;

// Inches an echo's target lies away per microsecond of round trip, per root kelvin: half the
// speed of sound (20.06 m/s per root kelvin) in inches per microsecond.
constexpr double kInchesPerUSecPerRootKelvin = 0.0003949574;
// -50 °C, the temperature count 0 stands for, in kelvin.
constexpr double kCountZeroKelvin = 223.15;

struct VoltageScale {
    double fullScale;
    double low;
    double high;
};
// The band the detector works in; a sample outside it is drawn at its edge.
constexpr VoltageScale kStandardScale{5.0, 1.0, 4.0};
constexpr VoltageScale kLowVoltageScale{3.0, 0.5, 2.5};

const VoltageScale& Scale(bool lowVoltage) {
    return lowVoltage ? kLowVoltageScale : kStandardScale;
}
} // namespace

int32_t PointsAtFullZoom(int32_t modelFreq, bool extendedRange, int32_t sampleCount) {
    const WaveformFrequency* freq = FindWaveformFrequency(modelFreq);
    if (!freq || freq->PointsShown == 0 || (extendedRange && freq->ExtendedRangeShowsAll))
        return sampleCount;
    return freq->PointsShown;
}

int32_t ZoomedPointCount(int32_t points, int32_t zoom) {
    const int32_t percent = std::clamp(zoom, kZoomMin, kZoomMax);
    // Half a row added and then rounded half to even: the slider has always counted rows so.
    const auto rows = static_cast<int32_t>(std::nearbyint(double(points) * percent / 100.0 + 0.5));
    return std::clamp(rows, std::min(kMinRows, points), points);
}

double SampleVolts(int32_t sample, bool lowVoltage) {
    const VoltageScale& scale = Scale(lowVoltage);
    return std::clamp(sample * scale.fullScale / 255.0, scale.low, scale.high);
}

int SampleRail(double volts, bool lowVoltage) {
    const VoltageScale& scale = Scale(lowVoltage);
    if (volts >= scale.high)
        return 1;
    return volts <= scale.low ? -1 : 0;
}

double SoundFactor(double temperatureValue, bool lowVoltage) {
    const double degreesPerCount = lowVoltage ? 600.0 / 1023.0 : 135.0 / 276.21;
    return std::sqrt(std::max(0.0, degreesPerCount * temperatureValue + kCountZeroKelvin));
}

namespace {
// The parts of an echo's distance that stay the same over a whole trace, worked out once per
// plot rather than once per row.
struct DistanceScale {
    DistanceScale(const WaveformSource& source, int distanceUnit) {
        const WaveformFrequency* freq = FindWaveformFrequency(source.ModelFreq);
        offsetUSec = freq ? source.RangeCal / freq->TicksPerUSec : 0.0;
        unitFactor = DisplayTables::DistanceFactor(distanceUnit) * kInchesPerUSecPerRootKelvin;
        sound = SoundFactor(source.TemperatureValue, source.LowVoltage);
    }
    double At(double timeUSec) const {
        return std::max(0.0, (offsetUSec + timeUSec) * unitFactor * sound);
    }
    double offsetUSec;
    double unitFactor;
    double sound;
};
} // namespace

double EchoDistance(double timeUSec, const WaveformSource& source, int distanceUnit) {
    return DistanceScale(source, distanceUnit).At(timeUSec);
}

QString DistanceAxisTitle(int distanceUnit) {
    static const char* const kTitles[] = {"Distance, cm", "Distance, in.", "Distance, ft.",
                                          "Distance, m"};
    const int unit = (distanceUnit >= 0 && distanceUnit <= 3) ? distanceUnit : 1;
    return QString::fromLatin1(kTitles[unit]);
}

TracePlot PlotDataRows(const WaveformTrace& trace, const WaveformSource& source,
                       const PlotOptions& options) {
    TracePlot plot;
    const int32_t samples = trace.SampleCount();
    if (samples < kMinSamplesShown || trace.PointCount < 2)
        return plot;
    plot.Hidden = false;
    int32_t points = PointsAtFullZoom(source.ModelFreq, options.ExtendedRange, samples);
    if (points > samples) {
        plot.PointsCorrected = true;
        points = samples;
    }
    const int32_t rows = ZoomedPointCount(points, options.Zoom);

    const VoltageScale& scale = Scale(source.LowVoltage);
    // A fixed span keeps a weak echo from being blown up to full height, and the axis from
    // jumping between captures; only a threshold outside the scale (an "OFF" first stage at 0 V)
    // widens it.
    plot.Axes.YMin = scale.low;
    plot.Axes.YMax = scale.high;
    plot.Rows.reserve(static_cast<size_t>(rows));
    const DistanceScale distance(source, options.DistanceUnit);
    for (int32_t n = 1; n <= rows; ++n) {
        PlotRow row;
        row.Row = n;
        row.TimeUSec = SampleTimeUSec(trace, n);
        row.Distance = distance.At(row.TimeUSec);
        row.SignalVolts = SampleVolts(trace.Samples[static_cast<size_t>(n - 1)], source.LowVoltage);
        row.ThresholdVolts = ThresholdVoltsAt(trace, row.TimeUSec);
        plot.Axes.YMin = std::min(plot.Axes.YMin, row.ThresholdVolts);
        plot.Axes.YMax = std::max(plot.Axes.YMax, row.ThresholdVolts);
        plot.Rows.push_back(row);
    }
    plot.Axes.XMin = plot.Rows.front().Distance;
    plot.Axes.XMax = plot.Rows.back().Distance;
    return plot;
}
