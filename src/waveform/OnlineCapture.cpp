#include "waveform/OnlineCapture.h"

#include "base/KestaError.h"
#include "link/SensorCommunication.h"
#include "sensitivity/ThresholdModule.h"
#include "sensitivity/ThresholdSensors.h"
#include "sensor/Sensor.h"
#include "waveform/GainCombining.h"
#include "waveform/WaveformFrequencies.h"
#include "waveform/WaveformLayout.h"

#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace {
// About 15 ms in units of 51.2 µs: the selected sensor stops listening just long enough to miss
// the silence that follows for everyone else, and hears its waveform request 10 ms after that.
constexpr int32_t kSelectedDeafUnits = 293;
// The waveform request goes out no sooner than this after the selected sensor's own silence, so
// it is heard whatever the link's frame spacing (which gives this on its own at 10 ms).
constexpr int kSelectedHearsAgainMs = 20;
// Time after the others' silence before the bus is theirs again.
constexpr int kSilenceMarginMs = 37;

// The selected sensor answers both questions the threshold routines ask.
class SelectedSensorThresholds : public ThresholdSensors {
public:
    explicit SelectedSensorThresholds(Sensor& s) : m_properties(s) {}
    ThresholdProperties& SensorWithTag(int32_t) override { return m_properties; }
    ThresholdProperties& ShownSensor() override { return m_properties; }

private:
    ThresholdPropertiesOf<Sensor> m_properties;
};
} // namespace

CaptureSettings ReadCaptureSettings(Sensor& s) {
    CaptureSettings v;
    v.idTag = s.IDTag();
    v.source.SensorCode = s.SensorCode();
    v.source.PlusEnabled = s.PlusEnabled();
    v.source.FWVersion = s.FWVersion();
    v.source.TemperatureValue = s.Temperature(true);
    v.targetDetected = s.TargetDetected(false);
    v.range = s.Range(false);
    v.source.LowVoltage = s.LowVoltage();
    v.source.ModelFreq = s.ModelFreq();
    v.source.RangeCal = s.RangeCal();
    v.model = s.Model();
    const int32_t fw = v.source.FWVersion;
    if (fw >= 60)
        v.window = {s.SpStartTime(), s.SpEndTime(), s.LpStartTime(), s.LpEndTime()};
    v.longPing = {s.Thresh1(),     s.Thresh2(),     s.Thresh3(),    s.Thresh4(),
                  s.Thresh2Time(), s.Thresh3Time(), s.Thresh4Time()};
    if (WaveformTabCount(v.source.SensorCode, fw, 0) > 1) {
        SelectedSensorThresholds sensors(s);
        GetShortPingThresholdSet(v.source.SensorCode, fw, v.idTag, &sensors);
        v.shortPing = ShortPingThresholdSet();
    }
    if (fw >= 60) {
        v.gainSwitchSp = s.GainSwitchUsecSp();
        v.gainSwitchLp = s.GainSwitchUsecLp();
    }
    return v;
}

namespace {
std::vector<uint8_t> SilencedTransfer(Sensor& s, bool othersOnBus, int32_t modelFreq,
                                      const std::function<std::vector<uint8_t>()>& transfer,
                                      const std::function<void()>& idle) {
    const int32_t ignoreMs = GetIgnoreCommTime(modelFreq);
    QElapsedTimer stopwatch;
    // The others must be listening again before anything else goes out on the bus, whether the
    // transfer worked or not.
    const auto letOthersListen = [&] {
        if (!stopwatch.isValid())
            return;
        while (stopwatch.elapsed() < ignoreMs + kSilenceMarginMs) {
            if (idle)
                idle();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    try {
        if (othersOnBus) {
            // The two silences go out back to back: the selected sensor must still be deaf
            // when everyone else is told to keep quiet.
            SensorCommunication::BackToBack tight(s.Link());
            QElapsedTimer sinceDeaf;
            s.IgnoreComm(kSelectedDeafUnits);
            sinceDeaf.start();
            s.IgnoreCommAllSensors(IgnoreCommUnits(ignoreMs));
            stopwatch.start();
            const qint64 left = kSelectedHearsAgainMs - sinceDeaf.elapsed();
            if (left > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(left));
        }
        std::vector<uint8_t> bytes = transfer();
        letOthersListen();
        return bytes;
    } catch (const KestaError&) {
        letOthersListen();
        throw;
    }
}
} // namespace

std::vector<uint8_t> CaptureOnline(Sensor& s, bool othersOnBus, int32_t modelFreq, bool shortPing,
                                   bool highGain, int32_t retries,
                                   const std::function<void()>& idle) {
    return SilencedTransfer(
        s, othersOnBus, modelFreq, [&] { return s.AcousticData(shortPing, highGain, retries); },
        idle);
}

std::vector<uint8_t> CaptureOnlineBlocks(Sensor& s, bool othersOnBus, int32_t modelFreq,
                                         bool shortPing, bool highGain, int32_t retries,
                                         int32_t blocks, const std::function<void()>& idle) {
    return SilencedTransfer(
        s, othersOnBus, modelFreq,
        [&] { return s.AcousticDataBlocks(shortPing, highGain, retries, blocks); }, idle);
}

void SetUpCapturedTrace(WaveformTrace& trace, const CaptureSettings& v, bool shortPing,
                        int tabCount) {
    SetTraceTiming(trace, v.source.ModelFreq, v.source.LowVoltage, v.source.FWVersion, v.window,
                   shortPing);
    SetTraceThresholds(trace, v.source.ModelFreq, v.source.LowVoltage,
                       shortPing && tabCount > 1 ? v.shortPing : v.longPing);
    trace.GainSwitchUSec = shortPing ? v.gainSwitchSp : v.gainSwitchLp;
}

WaveformTraces CaptureTraces(Sensor& sensor, const CaptureSettings& settings, int32_t tabCount,
                             const std::vector<TraceCapture>& captures, bool othersOnBus,
                             int32_t retries, const std::function<void()>& idle) {
    WaveformTraces traces{};
    const int32_t freq = settings.source.ModelFreq;
    for (const TraceCapture& c : captures) {
        std::vector<uint8_t> bytes;
        try {
            bytes =
                CaptureOnline(sensor, othersOnBus, freq, c.ShortPing, c.HighGain, retries, idle);
        } catch (const KestaError&) {
            bytes =
                CaptureOnline(sensor, othersOnBus, freq, c.ShortPing, c.HighGain, retries, idle);
        }
        WaveformTrace& trace = traces[static_cast<size_t>(c.Trace)];
        trace.Samples.assign(bytes.begin(), bytes.end());
        SetUpCapturedTrace(trace, settings, c.ShortPing, tabCount);
        if (captures.size() > 1 && tabCount == TraceIndex::kCount && c.HighGain)
            CombineGainTraces(traces,
                              c.ShortPing ? TraceIndex::kShortCombined : TraceIndex::kLongCombined);
    }
    return traces;
}
