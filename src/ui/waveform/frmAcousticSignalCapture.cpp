// The capture: one bus job that reads the selected sensor's settings, fetches every trace of its
// layout with the other sensors silenced around each transfer, and plots them.
#include "base/KestaError.h"
#include "base/Prompter.h"
#include "base/Wait.h"
#include "core/AppState.h"
#include "core/DisplayTables.h"
#include "core/UserSelections.h"
#include "sensitivity/ThresholdModule.h"
#include "ui/waveform/AcousticSignalHost.h"
#include "ui/waveform/WaveformChart.h"
#include "ui/waveform/frmAcousticSignal.h"
#include "ui/waveform/frmWaveformProgress.h"
#include "waveform/CaptureRules.h"
#include "waveform/GainCombining.h"
#include "waveform/TraceSetup.h"
#include "waveform/WaveformFrequencies.h"
#include "waveform/WaveformLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>

namespace {
// About 15 ms in units of 51.2 µs: the selected sensor stops listening just long enough to miss
// the silence that follows for everyone else, and hears its waveform request 10 ms after that.
constexpr int32_t kSelectedDeafUnits = 293;
// Time after the others' silence before the bus is theirs again.
constexpr int kSilenceMarginMs = 37;
constexpr int32_t kCaptureRetries = 2;
// The progress each layout's captures have reached when they are complete.
constexpr int kProgressStart = 5;

// The selected sensor is also the one shown in the main window: both questions the threshold
// routines ask go to it.
class SelectedSensorThresholds : public ThresholdSensors {
public:
    explicit SelectedSensorThresholds(Sensor& s) : m_properties(s) {}
    ThresholdProperties& SensorWithTag(int32_t) override { return m_properties; }
    ThresholdProperties& ShownSensor() override { return m_properties; }

private:
    ThresholdPropertiesOf<Sensor> m_properties;
};

// "2.03V (8), 1.67V (5) at 3.520 mSec., ..." : the first stage and when each later one begins.
QString StaircaseText(const ThresholdSet& t, const WaveformSource& source) {
    QStringList parts{ThresholdText(t.Thresh1, source.LowVoltage)};
    const int32_t later[3][2] = {
        {t.Thresh2, t.Thresh2Time}, {t.Thresh3, t.Thresh3Time}, {t.Thresh4, t.Thresh4Time}};
    for (const auto& stage : later)
        parts << ThresholdText(stage[0], source.LowVoltage) +
                     ThreshTimeString(source.ModelFreq, stage[1]);
    return parts.join(QStringLiteral(", "));
}

// Progress reached after each capture of a layout, in capture order.
std::vector<int> ProgressAfterCaptures(int tabCount) {
    switch (tabCount) {
    case 6:
        return {10, 30, 60, 80};
    case 2:
        return {25, 50};
    default:
        return {50};
    }
}

// The link reports the waveform bytes as they come in for as long as this lives.
class TransferProgress {
public:
    TransferProgress(SensorCommunication& link, std::function<void(int, int)> report)
        : m_link(link) {
        m_link.SetAcousticProgress(std::move(report));
    }
    ~TransferProgress() { m_link.SetAcousticProgress({}); }
    TransferProgress(const TransferProgress&) = delete;
    TransferProgress& operator=(const TransferProgress&) = delete;

private:
    SensorCommunication& m_link;
};

class Flag {
public:
    explicit Flag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Flag() { m_flag = false; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& m_flag;
};
} // namespace

// Everything a refresh reads from the sensor before it disturbs it.
struct frmAcousticSignal::LiveValues {
    WaveformSource source;
    QString model;
    int32_t idTag = 0;
    CaptureWindowTicks window;
    ThresholdSet shortPing;
    ThresholdSet longPing;
    int32_t gainSwitchSp = 0;
    int32_t gainSwitchLp = 0;
    bool targetDetected = false;
    int32_t range = 0;
};

void frmAcousticSignal::cmdRefreshChart_Click() {
    if (m_capturing || m_closeRequested)
        return;
    m_app.Bus().Run(this, QStringLiteral("waveform capture"), [this] { RefreshChart(); });
}

frmAcousticSignal::LiveValues frmAcousticSignal::ReadLiveValues(Sensor& s) {
    LiveValues v;
    v.idTag = s.IDTag();
    v.source.SensorCode = s.SensorCode();
    v.source.PlusEnabled = s.PlusEnabled();
    v.source.FWVersion = s.FWVersion();
    // A fresh status frame: the temperature the echo's distance is worked out with, and what the
    // sensor itself makes of the echo at this moment.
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

void frmAcousticSignal::RefreshChart() {
    const std::shared_ptr<Sensor> held = m_app.SensorRef(m_host.SelectedIDTag());
    Sensor* s = held.get();
    if (!s || s->BootloaderOnly() || m_closeRequested)
        return;
    const Flag capturing(m_capturing);
    SetBusyControls(true);
    bool complete = false;
    bool linkError = false;
    try {
        if (s->FWVersion() >= 60 && !s->LowVoltage() && s->PlusEnabled())
            cboTransmitPowerAS->setCurrentIndex(m_host.TransmitPowerSelection() != 0 ? 1 : 0);
        SetProgress(kProgressStart);
        pbWaveform->show();
        lblCollectingData->show();
        SelectValidTab();

        const LiveValues v = ReadLiveValues(*s);
        m_source = v.source;
        txtUserComments->setEnabled(true);
        ClearDataUpTop();
        PopulateBoxesFromMainForm(v);
        SetupTabs(v.source.SensorCode, v.source.FWVersion, 0);

        const std::vector<TraceCapture> captures = CapturesForLayout(m_tabCount);
        const std::vector<int> reached = ProgressAfterCaptures(m_tabCount);
        int from = kProgressStart;
        complete = !captures.empty();
        for (size_t i = 0; i < captures.size() && complete; ++i) {
            const TraceCapture& c = captures[i];
            const int to = reached[std::min(i, reached.size() - 1)];
            complete = CaptureTrace(*s, c.Trace, c.ShortPing, c.HighGain, from, to);
            from = to;
            if (!complete)
                break;
            WaveformTrace& trace = m_traces[static_cast<size_t>(c.Trace)];
            SetTraceTiming(trace, v.source.ModelFreq, v.source.LowVoltage, v.source.FWVersion,
                           v.window, c.ShortPing);
            // A high-gain capture is the same ping as its low-gain partner: it is drawn against
            // the same staircase and switches gain at the same time.
            SetTraceThresholds(trace, v.source.ModelFreq, v.source.LowVoltage,
                               c.ShortPing && m_tabCount > 1 ? v.shortPing : v.longPing);
            trace.GainSwitchUSec = c.ShortPing ? v.gainSwitchSp : v.gainSwitchLp;
            RequestPlot(c.Trace);
            if (m_tabCount == kTabs && c.HighGain) {
                const int combined =
                    c.ShortPing ? TraceIndex::kShortCombined : TraceIndex::kLongCombined;
                CombineGainTraces(m_traces, combined);
                from = (to + 10) % 100;
                SetProgress(from);
                RequestPlot(combined);
            }
            // Closing was asked for: this transfer and its silence are over, the bus is clean.
            if (m_closeRequested && i + 1 < captures.size()) {
                complete = false;
                m_captureError = tr("the window was closed");
                break;
            }
        }
        if (complete) {
            tabTraces->setCurrentIndex(m_tabCount == kTabs ? TraceIndex::kShortCombined : 0);
            if (RestartsAfterCapture(v.model, v.source.FWVersion))
                s->Boot();
            SetProgress(100);
        }
    } catch (const KestaError& e) {
        linkError = true;
        const bool noResponse = e.Number() == SensorCommunication::errNoResponse;
        if (m_opening && noResponse) {
            // Nothing was ever shown: the window has nothing to offer and goes.
            for (WaveformChart* chart : MSChart1)
                chart->hide();
            Prompter::Current().Ask(QStringLiteral("Lost Communications"),
                                    QStringLiteral("Communications Problem"));
            tmrAbortLoad->start();
        } else {
            chkContinuousUpdates->setChecked(false);
            lblCaptureStatus->setText(tr("The sensor could not be read: %1").arg(e.Description()));
            Prompter::Current().Ask(
                QStringLiteral("Lost Communications"),
                tr("The waveform could not be collected: %1\n\nThe charts keep what they showed "
                   "before. Click Refresh to try again.")
                    .arg(e.Description()));
        }
    }
    RefreshEnded(complete, linkError);
}

bool frmAcousticSignal::CaptureTrace(Sensor& s, int trace, bool shortPing, bool highGain, int from,
                                     int to) {
    const TransferProgress progress(m_app.Link(), [this, from, to](int received, int total) {
        SetProgress(from + (to - from) * received / std::max(total, 1));
    });
    bool ok = GetOnLinePlotData(s, shortPing, highGain, kCaptureRetries);
    if (!ok && !m_closeRequested)
        ok = GetOnLinePlotData(s, shortPing, highGain, kCaptureRetries);
    if (!ok)
        return false;
    m_traces[static_cast<size_t>(trace)].Samples = m_shownSamples;
    SetProgress(to);
    return true;
}

bool frmAcousticSignal::GetOnLinePlotData(Sensor& s, bool shortPing, bool highGain,
                                          int32_t retries) {
    const bool others = m_app.Found().size() > 1;
    const int32_t ignoreMs = GetIgnoreCommTime(m_source.ModelFreq);
    QElapsedTimer stopwatch;
    bool ok = false;
    try {
        if (others) {
            // The two silences go out back to back: the selected sensor must still be deaf
            // when everyone else is told to keep quiet.
            const SensorCommunication::BackToBack tight(m_app.Link());
            s.IgnoreComm(kSelectedDeafUnits);
            AllIgnoreComm(s, ignoreMs);
            stopwatch.start();
        }
        const std::vector<uint8_t> bytes = s.AcousticData(shortPing, highGain, retries);
        m_shownSamples.assign(bytes.begin(), bytes.end());
        ok = true;
    } catch (const KestaError& e) {
        m_captureError = e.Description();
    }
    // The others must be listening again before anything else goes out on the bus.
    if (stopwatch.isValid()) {
        while (stopwatch.elapsed() < ignoreMs + kSilenceMarginMs)
            ProcessEventsBriefly();
    }
    return ok;
}

void frmAcousticSignal::AllIgnoreComm(Sensor& s, double milliseconds) {
    s.IgnoreCommAllSensors(IgnoreCommUnits(milliseconds));
}

void frmAcousticSignal::RefreshEnded(bool complete, bool linkError) {
    m_opening = false;
    if (complete) {
        lblCaptureStatus->setText(tr("Captured at %1.").arg(QTime::currentTime().toString()));
    } else if (!linkError) {
        lblCaptureStatus->setText(tr("No waveform came from the sensor (%1). The charts show "
                                     "the previous capture, if any.")
                                      .arg(m_captureError));
    }
    // Continuous updates keep the progress window up between their captures.
    const bool again = complete && chkContinuousUpdates->isChecked() && !m_closeRequested;
    if (!again)
        progressWindow->hide();
    pbWaveform->hide();
    lblCollectingData->hide();
    SelectValidTab();
    SetBusyControls(false);
    if (m_closeRequested) {
        // Carried out once this job has let go of the bus.
        QTimer::singleShot(0, this, &frmAcousticSignal::reject);
        return;
    }
    if (chkContinuousUpdates->isChecked())
        tmrFirePlot->start();
}

void frmAcousticSignal::SetProgress(int value) {
    pbWaveform->setValue(value);
    progressWindow->ShowProgress(value);
}

void frmAcousticSignal::ClearDataUpTop() {
    for (QLabel* l : {lblSerialNumber, lblModel, lblFWVersion, lblUserDescription, lblTemperature,
                      lblManualTemperature, lblRange, lblSensitivity, lblFileName})
        l->clear();
    txtUserComments->clear();
}

void frmAcousticSignal::PopulateBoxesFromMainForm(const LiveValues& v) {
    const AcousticSignalHost::SensorLabels labels = m_host.SelectedSensorLabels();
    lblSerialNumber->setText(labels.serialNumber);
    lblModel->setText(v.model);
    lblFWVersion->setText(QString::number(v.source.FWVersion));
    lblUserDescription->setText(labels.userDescription);
    lblTemperature->setText(
        m_host.TemperatureText(static_cast<int32_t>(v.source.TemperatureValue)));
    lblManualTemperature->setText(labels.manualTemperature);
    const int unit = Selections().DistanceUnits;
    lblRange->setText(v.targetDetected
                          ? DisplayTables::DistanceText(v.range, unit) + QLatin1Char(' ') +
                                DisplayTables::DistanceUnitName(unit)
                          : tr("No Echo"));
    // The preset as the main window names it from the sensitivity schemes; the viewer's own
    // table of presets differs from those and would name another.
    lblSensitivity->setText(labels.sensitivity);
    lblSensitivity->setToolTip(tr("Long ping: %1").arg(StaircaseText(v.longPing, v.source)));
}

void frmAcousticSignal::reject() {
    if (m_unloaded) {
        QDialog::reject();
        return;
    }
    m_closeRequested = true;
    tmrFirePlot->stop();
    // A capture carries the request out when it has ended (RefreshEnded).
    if (m_capturing)
        return;
    m_app.Bus().Run(this, QStringLiteral("close waveform viewer"), [this] {
        FormUnload();
        m_unloaded = true;
        QTimer::singleShot(0, this, &frmAcousticSignal::reject);
    });
}

void frmAcousticSignal::FormUnload() {
    tmrSlider->stop();
    progressWindow->hide();
    const std::shared_ptr<Sensor> held = m_app.SensorRef(m_host.SelectedIDTag());
    Sensor* s = held.get();
    if (!s || s->BootloaderOnly())
        return;
    try {
        if (s->FWVersion() < 60 || s->LowVoltage() || !s->PlusEnabled())
            return;
        const int wanted = m_host.TransmitPowerSelection();
        if (s->Xmit10V() == wanted)
            return;
        s->SetXmit10V(wanted);
        m_host.Message1(wanted == 0 ? QStringLiteral("Transmit Power was restored to Normal Power")
                                    : QStringLiteral("Transmit Power was restored to High Power"));
    } catch (const KestaError& e) {
        m_host.Message1(tr("The transmit power of the sensor with ID Tag %1 could not be checked "
                           "after the waveform display: %2")
                            .arg(s->IDTag())
                            .arg(e.Description()));
    }
}
