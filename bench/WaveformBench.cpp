// The waveform viewer's two costs.
//  - waveform_capture_ms: one 95 kHz transfer (request, the sensor's capture window, 1680 bytes)
//    from the wire-timed simulator, median of several; its ratio to the floor the wire sets: the
//    capture window plus 1680 bytes of 10 bits at 19200 baud.
//  - replot_6_traces_ms: all six traces of a six-tab sensor worked out at 100 % zoom and drawn
//    into their charts (offscreen, each chart painted), median of several rounds.

#include "Benches.h"
#include "DemoBus.h"

#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"
#include "ui/waveform/WaveformChart.h"
#include "waveform/TracePlot.h"
#include "waveform/TraceSetup.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kCaptureRuns = 5;
constexpr int kReplotRounds = 15;
constexpr uint8_t kSensor95kHz = 3; // the demo bus's X-510/95
constexpr int kTransferBytes = 1680;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

bool Capture() {
    auto bus = Bench::StartDemoBus("waveform_capture", 1, 3);
    if (!bus)
        return false;
    SensorCommunication link;
    link.SetPortNumber(1);
    std::vector<double> runs;
    double windowMs = 0;
    try {
        link.OpenCommPort();
        Sensor sensor(link, kSensor95kHz);
        WaveformTrace timing;
        SetTraceTiming(timing, sensor.ModelFreq(), sensor.LowVoltage(), sensor.FWVersion(), {},
                       false);
        windowMs = timing.EndUSec / 1000.0;
        for (int i = 0; i < kCaptureRuns; ++i) {
            QElapsedTimer t;
            t.start();
            const std::vector<uint8_t> bytes = sensor.AcousticData(false, false, 2);
            runs.push_back(t.nsecsElapsed() / 1e6);
            if (static_cast<int>(bytes.size()) != kTransferBytes) {
                std::fprintf(stderr, "waveform_capture: %zu bytes came\n", bytes.size());
                return false;
            }
        }
    } catch (const KestaError& e) {
        std::fprintf(stderr, "waveform_capture: %s\n", qPrintable(e.Description()));
        return false;
    }
    const double floorMs = windowMs + kTransferBytes * 10.0 / 19200.0 * 1000.0;
    const double ms = Median(runs);
    std::printf("waveform_capture_ms: %.1f\n", ms);
    std::printf("waveform_capture_floor_ms: %.1f\n", floorMs);
    std::printf("waveform_capture_ratio: %.3f\n", ms / floorMs);
    return true;
}

// Six traces as a 150 kHz six-tab sensor sends them: 800 noisy samples with an echo.
std::array<WaveformTrace, 6> SixTraces(const WaveformSource& source) {
    std::array<WaveformTrace, 6> traces;
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(60.0, 6.0);
    for (size_t i = 0; i < traces.size(); ++i) {
        WaveformTrace& t = traces[i];
        SetTraceTiming(t, source.ModelFreq, false, source.FWVersion, {}, i % 2 == 0);
        SetTraceThresholds(t, source.ModelFreq, false, {12, 8, 6, 5, 700, 1400, 2800});
        t.Samples.resize(800);
        for (size_t n = 0; n < t.Samples.size(); ++n)
            t.Samples[n] =
                std::clamp(static_cast<int>(noise(rng)) + (n > 300 && n < 310 ? 120 : 0), 0, 255);
    }
    return traces;
}

bool Replot() {
    WaveformSource source;
    source.SensorCode = 102;
    source.FWVersion = 72;
    source.PlusEnabled = true;
    source.ModelFreq = 150;
    source.TemperatureValue = 143;
    const std::array<WaveformTrace, 6> traces = SixTraces(source);
    std::vector<std::unique_ptr<WaveformChart>> charts;
    for (size_t i = 0; i < traces.size(); ++i) {
        charts.push_back(std::make_unique<WaveformChart>());
        charts.back()->resize(860, 540);
        charts.back()->show();
    }
    std::vector<double> rounds;
    for (int round = 0; round < kReplotRounds; ++round) {
        QElapsedTimer t;
        t.start();
        for (size_t i = 0; i < traces.size(); ++i) {
            PlotOptions options;
            options.Zoom = 100;
            charts[i]->ShowPlot(PlotDataRows(traces[i], source, options), options.DistanceUnit);
            charts[i]->grab(); // the chart painted, as the screen would
        }
        rounds.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("replot_6_traces_ms: %.1f\n", Median(rounds));
    return true;
}
} // namespace

bool Bench::Waveform() {
    const bool captured = Capture();
    std::fflush(stdout);
    return Replot() && captured;
}
