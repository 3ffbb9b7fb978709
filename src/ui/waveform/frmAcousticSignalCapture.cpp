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
#include "waveform/OnlineCapture.h"
#include "waveform/TraceSetup.h"
#include "waveform/WaveformFrequencies.h"
#include "waveform/WaveformLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>

namespace {
// Handed to each CaptureOnline call; CaptureTrace may make a second call with the same count, so a
// trace can be attempted twice over.
constexpr int32_t kCaptureRetries = 2;
// The progress each layout's captures have reached when they are complete.
constexpr int kProgressStart = 5;

// "2.03V (8), 1.67V (5) at 3.520 mSec., ..." : the first stage and when each later one begins.
QString StaircaseText(const ThresholdSet& t, const WaveformSource& source) {
    // The first stage is only a voltage; each of the three later stages also gets its start time,
    // so the result always has four parts joined by commas.
    QStringList parts{ThresholdText(t.Thresh1, source.LowVoltage)};
    // The three later stages as (threshold, start time) pairs, so one loop formats them alike.
    const int32_t later[3][2] = {
        {t.Thresh2, t.Thresh2Time}, {t.Thresh3, t.Thresh3Time}, {t.Thresh4, t.Thresh4Time}};
    for (const auto& stage : later)
        parts << ThresholdText(stage[0], source.LowVoltage) +
                     ThreshTimeString(source.ModelFreq, stage[1]);
    return parts.join(QStringLiteral(", "));
}

// Progress reached after each capture of a layout, in capture order.
std::vector<int> ProgressAfterCaptures(int tabCount) {
    // The list can be shorter than a layout's captures; RefreshChart then reuses the last value.
    // Six tabs give four steps, two tabs two, any other count a single step to 50.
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
    // Installs the callback for this object's lifetime; the destructor clears it, so the lambda
    // that captures the window and its from/to span is dropped even when the transfer ends by an
    // exception. Copying is deleted so only one destructor clears it.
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

// Holds the referenced bool true while in scope and sets it false on destruction, however the
// scope is left.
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

// Refused while a capture runs or once closing was asked for; otherwise RefreshChart runs as a job
// on the application's bus.
void frmAcousticSignal::cmdRefreshChart_Click() {
    if (m_capturing || m_closeRequested)
        return;
    m_app.Bus().Run(this, QStringLiteral("waveform capture"), [this] { RefreshChart(); });
}

void frmAcousticSignal::RefreshChart() {
    // Holding the shared pointer keeps the Sensor object alive to the end of this function even if
    // it leaves the application's list meanwhile.
    const std::shared_ptr<Sensor> held = m_app.SensorRef(m_host.SelectedIDTag());
    Sensor* s = held.get();
    // Returns before anything is reset, so RefreshEnded is not called and the timer for continuous
    // updates is not restarted from here.
    if (!s || s->BootloaderOnly() || m_closeRequested)
        return;
    // m_capturing stays true until this function returns; reject() checks it to leave the close to
    // RefreshEnded.
    const Flag capturing(m_capturing);
    // Whatever was on show is being replaced: neither it nor a half capture can be saved.
    m_haveCapture = false;
    m_recalled.reset();
    // Undone by SetBusyControls(false) in RefreshEnded, which is reached on success and after a
    // KestaError alike.
    SetBusyControls(true);
    bool complete = false;
    bool linkError = false;
    try {
        // Same condition as FormUnload: on firmware 60 or later, not low voltage and Plus enabled,
        // the combo box shows index 1 for any nonzero host selection, else 0.
        if (s->FWVersion() >= 60 && !s->LowVoltage() && s->PlusEnabled())
            cboTransmitPowerAS->setCurrentIndex(m_host.TransmitPowerSelection() != 0 ? 1 : 0);
        // SetProgress also brings up the floating progress window.
        SetProgress(kProgressStart);
        pbWaveform->show();
        lblCollectingData->show();
        SelectValidTab();

        // Read once per capture; m_source keeps the source so the transfers (its ModelFreq) and
        // later saves use these values. A KestaError here ends in the catch below.
        const CaptureSettings v = ReadCaptureSettings(*s);
        m_source = v.source;
        txtUserComments->setEnabled(true);
        ClearDataUpTop();
        PopulateBoxesFromMainForm(v);
        SetupTabs(v.source.SensorCode, v.source.FWVersion, 0);

        // The capture list and the progress steps both follow m_tabCount as it stands after
        // SetupTabs.
        const std::vector<TraceCapture> captures = CapturesForLayout(m_tabCount);
        const std::vector<int> reached = ProgressAfterCaptures(m_tabCount);
        int from = kProgressStart;
        // A layout with no captures counts as incomplete, so nothing is marked saveable.
        complete = !captures.empty();
        for (size_t i = 0; i < captures.size() && complete; ++i) {
            const TraceCapture& c = captures[i];
            // Clamped index: with the default list {50}, a third or later capture also ends at 50.
            // The list is never empty, so size() - 1 cannot wrap.
            const int to = reached[std::min(i, reached.size() - 1)];
            // CaptureTrace maps the transfer onto from..to of the bar, and from moves on to to for
            // the next capture.
            complete = CaptureTrace(*s, c.Trace, c.ShortPing, c.HighGain, from, to);
            from = to;
            if (!complete)
                break;
            SetUpCapturedTrace(m_traces[static_cast<size_t>(c.Trace)], v, c.ShortPing, m_tabCount);
            RequestPlot(c.Trace);
            // In the full layout a high-gain capture completes a pair that is merged into the
            // combined trace, then progress jumps 10 ahead, wrapping at 100: to = 30 makes the
            // next capture start at 40, while to = 95 would give 5.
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
                // The test sits between captures, so a close asked for during the last one lets it
                // finish and the capture still counts as complete.
                complete = false;
                m_captureError = tr("the window was closed");
                break;
            }
        }
        if (complete) {
            tabTraces->setCurrentIndex(FirstShownTrace(m_tabCount));
            // If Boot throws, complete is already true, so RefreshEnded keeps the capture while
            // linkError marks the error path.
            if (RestartsAfterCapture(v.model, v.source.FWVersion))
                s->Boot();
            SetProgress(100);
        }
    } catch (const KestaError& e) {
        linkError = true;
        // m_opening is cleared by RefreshEnded, so this branch can only come on the window's first
        // capture.
        const bool noResponse = e.Number() == SensorCommunication::errNoResponse;
        if (m_opening && noResponse) {
            // Nothing was ever shown: the window has nothing to offer and goes.
            for (WaveformChart* chart : MSChart1)
                chart->hide();
            Prompter::Current().Ask(QStringLiteral("Lost Communications"),
                                    QStringLiteral("Communications Problem"));
            tmrAbortLoad->start();
        } else {
            // Unchecking stops RefreshEnded from restarting tmrFirePlot; the status set here is
            // left alone by RefreshEnded because linkError is true.
            chkContinuousUpdates->setChecked(false);
            lblCaptureStatus->setText(tr("The sensor could not be read: %1").arg(e.Description()));
            Prompter::Current().Ask(
                QStringLiteral("Lost Communications"),
                tr("The waveform could not be collected: %1\n\nThe charts keep what they showed "
                   "before. Click Refresh to try again.")
                    .arg(e.Description()));
        }
    }
    // Reached on every path past the early return, including after a caught KestaError.
    RefreshEnded(complete, linkError);
}

bool frmAcousticSignal::CaptureTrace(Sensor& s, int trace, bool shortPing, bool highGain, int from,
                                     int to) {
    // Progress within this trace's span: from 10 to 30 with 512 of 1024 bytes received gives 10 +
    // 20 * 512 / 1024 = 20. Multiplying before dividing keeps integer precision, and max(total, 1)
    // avoids dividing by zero when no total is known.
    const TransferProgress progress(m_app.Link(), [this, from, to](int received, int total) {
        SetProgress(from + (to - from) * received / std::max(total, 1));
    });
    bool ok = GetOnLinePlotData(s, shortPing, highGain, kCaptureRetries);
    // No second attempt once closing was asked for; after two failures m_captureError holds the
    // last reason.
    if (!ok && !m_closeRequested)
        ok = GetOnLinePlotData(s, shortPing, highGain, kCaptureRetries);
    if (!ok)
        return false;
    // Only a successful transfer replaces the trace's samples; a failure leaves the earlier ones
    // on show.
    m_traces[static_cast<size_t>(trace)].Samples = m_shownSamples;
    SetProgress(to);
    return true;
}

bool frmAcousticSignal::GetOnLinePlotData(Sensor& s, bool shortPing, bool highGain,
                                          int32_t retries) {
    try {
        // The flag for more than one found sensor and the model frequency from m_source go to
        // CaptureOnline with the ping and gain choice.
        const std::vector<uint8_t> bytes =
            CaptureOnline(s, m_app.Found().size() > 1, m_source.ModelFreq, shortPing, highGain,
                          retries, [] { ProcessEventsBriefly(); });
        // Each byte becomes one sample in m_shownSamples, which CaptureTrace then copies into the
        // trace.
        m_shownSamples.assign(bytes.begin(), bytes.end());
        return true;
    } catch (const KestaError& e) {
        // The failure is not rethrown: its description waits in m_captureError for the status line
        // in RefreshEnded.
        m_captureError = e.Description();
        return false;
    }
}

void frmAcousticSignal::RefreshEnded(bool complete, bool linkError) {
    // After the first attempt the window counts as opened, so a later lost link is reported
    // without closing it.
    m_opening = false;
    // SaveData refuses unless this is true, so a half capture can never be saved.
    m_haveCapture = complete;
    if (complete) {
        m_shownSince = QDateTime::currentDateTime();
        m_shownIDTag = m_host.SelectedIDTag();
        lblCaptureStatus->setText(tr("Captured at %1.").arg(QTime::currentTime().toString()));
    } else if (!linkError) {
        lblCaptureStatus->setText(tr("No waveform came from the sensor (%1). The charts show "
                                     "the previous capture, if any.")
                                      .arg(m_captureError));
    }
    // Continuous updates keep the progress window up between their captures.
    const bool again = complete && chkContinuousUpdates->isChecked() && !m_closeRequested;
    // The progress window stays up only when another capture is to follow.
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
    // Restarted only while the box is checked; the error path and ShowRecalled uncheck it to stop
    // the cycle.
    if (chkContinuousUpdates->isChecked())
        tmrFirePlot->start();
}

void frmAcousticSignal::SetProgress(int value) {
    // One value drives both the bar in the window and the floating progress window.
    pbWaveform->setValue(value);
    progressWindow->ShowProgress(value);
}

void frmAcousticSignal::ClearDataUpTop() {
    // lblFileName is cleared too, so a recalled file's name does not stay over a live capture.
    for (QLabel* l : {lblSerialNumber, lblModel, lblFWVersion, lblUserDescription, lblTemperature,
                      lblManualTemperature, lblRange, lblSensitivity, lblFileName})
        l->clear();
    txtUserComments->clear();
}

void frmAcousticSignal::PopulateBoxesFromMainForm(const CaptureSettings& v) {
    const AcousticSignalHost::SensorLabels labels = m_host.SelectedSensorLabels();
    lblSerialNumber->setText(labels.serialNumber);
    lblModel->setText(v.model);
    lblFWVersion->setText(QString::number(v.source.FWVersion));
    lblUserDescription->setText(labels.userDescription);
    lblTemperature->setText(
        m_host.TemperatureText(static_cast<int32_t>(v.source.TemperatureValue)));
    lblManualTemperature->setText(labels.manualTemperature);
    const int unit = Selections().DistanceUnits;
    // The distance uses the user's unit selection; without a detected target the label reads "No
    // Echo" instead.
    lblRange->setText(v.targetDetected
                          ? DisplayTables::DistanceText(v.range, unit) + QLatin1Char(' ') +
                                DisplayTables::DistanceUnitName(unit)
                          : tr("No Echo"));
    // The preset as the main window names it from the sensitivity schemes; the viewer's own
    // table of presets differs from those and would name another.
    lblSensitivity->setText(labels.sensitivity);
    // The tooltip lists the long ping's threshold stages from the captured settings.
    lblSensitivity->setToolTip(tr("Long ping: %1").arg(StaircaseText(v.longPing, v.source)));
}

void frmAcousticSignal::reject() {
    // The second pass, after FormUnload has run as a bus job, closes the dialog for real.
    if (m_unloaded) {
        QDialog::reject();
        return;
    }
    m_closeRequested = true;
    // Stops continuous updates from starting another capture; cmdRefreshChart_Click also refuses
    // once m_closeRequested is set.
    tmrFirePlot->stop();
    // A capture carries the request out when it has ended (RefreshEnded).
    if (m_capturing)
        return;
    // FormUnload talks to the sensor, so it runs as a bus job; it then marks the window unloaded
    // and calls reject again through the event loop.
    m_app.Bus().Run(this, QStringLiteral("close waveform viewer"), [this] {
        FormUnload();
        m_unloaded = true;
        QTimer::singleShot(0, this, &frmAcousticSignal::reject);
    });
}

void frmAcousticSignal::FormUnload() {
    // The timers and progress window are stopped first, so they are dealt with even when no sensor
    // is left to restore.
    tmrSlider->stop();
    progressWindow->hide();
    const std::shared_ptr<Sensor> held = m_app.SensorRef(m_host.SelectedIDTag());
    Sensor* s = held.get();
    if (!s || s->BootloaderOnly())
        return;
    try {
        // Only firmware 60 or later, not low voltage and Plus enabled sensors have the setting; it
        // is written only when it differs from the host's selection.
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
