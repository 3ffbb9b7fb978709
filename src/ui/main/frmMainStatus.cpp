// The status poll: one fresh status frame of the shown sensor every 220 ms.
#include "base/Prompter.h"
#include "base/Wait.h"
#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "core/RunOptions.h"
#include "core/StatusReading.h"
#include "core/UserSelections.h"
#include "link/SerialTrafficLog.h"
#include "ui/main/AutoReconnect.h"
#include "ui/main/MessageList.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"
#include <QDateTime>
#include <QTime>
#include <QTimer>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {
// The loss message is also matched against the message list's last line below, so the recovery
// note appears only while this exact text is still the newest message.
const QString kLostCommunication = QStringLiteral("Lost communication to sensor");
// A reading older than 1500 ms is shown as stale; at the 220 ms poll interval that is about six
// polls without a fresh answer.
constexpr int kLiveForMs = 1500;

// Runs a flag back to its old value when the scope ends, however it ends.
class BusyMark {
public:
    // Sets the flag on construction and clears it to false in the destructor, so every return and
    // every exception out of the poll leaves m_polling false.
    explicit BusyMark(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyMark() { m_flag = false; }

private:
    bool& m_flag;
};
} // namespace

// The timer is stopped for the whole tick and started again at the end only if automatic updates
// are on, no start-up search is pending and no edit is under way; every early return leaves it
// stopped.
void frmMain::UpdateStatusTick() {
    // WaitMs lets events run, so a timer left running could fire again in the middle of this poll;
    // the interval is reset to 220 ms on each tick.
    tmrUpdateStatus->stop();
    tmrUpdateStatus->setInterval(220);
    // Held for the tick: nothing may free the sensor while its waits let events run.
    const std::shared_ptr<Sensor> held = m_app->SensorRef(m_currentIDTag);
    Sensor* sensor = held.get();
    // A poll already under way (its waits let timers run) must not be entered again; an edit
    // that began since the timer was armed keeps the poll off.
    if (m_polling || m_closing || !sensor || sensor->BootloaderOnly() || m_editor->InEditMode() ||
        m_pollHolds > 0)
        return;
    BusyMark busy(m_polling);
    // With timeouts on, the first failure waits 100 ms and retries once, and the second (failures
    // == 2) hands the bus over to the start-up timer; with noTimeout set, the loop keeps retrying
    // until a reading succeeds or searchUntilFound ends it.
    int failures = 0;
    for (;;) {
        try {
            ShowStatus(*sensor);
            break;
        } catch (const KestaError& e) {
            ++failures;
            if (!Options().noTimeout) {
                if (failures < 2) {
                    WaitMs(100, true);
                    // During the wait the window may have begun closing, another sensor may be
                    // shown or an edit may have begun; any of these ends the tick with the timer
                    // stopped.
                    if (m_closing || ShownSensor() != sensor || m_editor->InEditMode())
                        return;
                    continue;
                }
                // The factory prompt is skipped while the program searches until it finds a
                // sensor.
                if (Options().factoryMode && !m_app->searchUntilFound)
                    Prompter::Current().Ask(
                        QStringLiteral("Factory Message"),
                        QStringLiteral("Error detected in tmrUpdateStatus_Timer:\n") +
                            e.Description());
                Message1(kLostCommunication);
                // The lost tag is recorded before the start-up timer is armed.
                m_lostIDTag = m_currentIDTag;
                Message1(QStringLiteral("The sensor with ID Tag %1 stopped answering; searching "
                                        "the bus again.")
                             .arg(m_currentIDTag));
                if (Options().monitorSerial)
                    LogSerialBytes(QStringLiteral(
                        "Start Up Timer Enabled in frmMain.tmrUpdateStatus_Timer(3)"));
                // The start-up timer takes over after 50 ms; returning here skips both the
                // recovery note and the timer restart at the end.
                tmrStartUp->start(50);
                return;
            }
            // In no-timeout mode the loss is reported once per outage; the flag is cleared only
            // after a successful reading.
            if (!m_outageReported) {
                Message1(kLostCommunication);
                m_outageReported = true;
            }
            // Even in no-timeout mode, searching until found clears the display and hands over to
            // the start-up timer, as the timeout path does.
            if (m_app->searchUntilFound) {
                m_lostIDTag = m_currentIDTag;
                ClearAll();
                if (Options().monitorSerial)
                    LogSerialBytes(QStringLiteral(
                        "Start Up Timer Enabled in frmMain.tmrUpdateStatus_Timer(2)"));
                tmrStartUp->start(50);
                return;
            }
            WaitMs(100, true);
            if (m_closing || ShownSensor() != sensor || m_editor->InEditMode())
                return;
            // Each further round of the endless retry also goes through the reconnect helper.
            m_reconnect->WithinPollRetry();
        }
    }
    // The recovery note is written only in no-timeout mode, and only if the loss message is still
    // the last line shown.
    if (Options().noTimeout && lstMessages->LastLine() == kLostCommunication)
        Message1(QStringLiteral("Communication to sensor re-established"));
    m_outageReported = false;
    // An edit begun while this poll waited keeps the poll off until it ends.
    if (m_app->automaticStatusUpdate && !tmrStartUp->isActive() && !m_editor->InEditMode())
        tmrUpdateStatus->start();
}

void frmMain::ShowWhetherLive() {
    // A reading counts as live while the poll runs and its last answer is fresh; anything that
    // stops the poll (a failed port, a lost sensor, a dialog) shows here within a second.
    const bool live = (tmrUpdateStatus->isActive() || m_polling) && m_sinceReading.isValid() &&
                      m_sinceReading.elapsed() < kLiveForMs;
    // Before the first reading nothing is stale, so the label stays empty rather than naming a
    // time.
    const bool stale = m_hasReading && !live;
    lblLive->setText(stale
                         ? QStringLiteral("Not live: the readings above are from ") + m_readingTime
                         : QString());
    for (QLabel* l : {lblAvgDist, lblDistUnits, lblTargetDetected, lblTargStren, lblTemperature,
                      lblTempUnits, lblOutputValue, lblOutputUnits})
        l->setEnabled(!stale);
}

// Any sensor call here may throw KestaError, which goes to UpdateStatusTick's retry loop; labels
// set before the failing call keep their new text, and no statusPolled is emitted for that poll.
void frmMain::ShowStatus(Sensor& s) {
    const int unit = Selections().DistanceUnits;
    const bool target = s.TargetDetected(true);
    if (target) {
        lblTargetDetected->setText(QStringLiteral("YES"));
        // The range is updated only when a target is detected; on "No Echo" the previous range
        // stays in m_currentDistance and goes into the output text and the polled record.
        m_currentDistance = s.Range(false);
        lblAvgDist->setText(DisplayTables::DistanceText(m_currentDistance, unit));
        lblDistUnits->setText(DisplayTables::DistanceUnitName(unit));
        lblDistUnits->show();
    } else {
        lblAvgDist->setText(QStringLiteral("No Echo"));
        lblDistUnits->hide();
        lblTargetDetected->setText(QStringLiteral("NO"));
    }
    // In communication-only output mode the output label is left as it was.
    if (!m_record.CommOnlyOutput)
        lblOutputValue->setText(OutputText(s));
    lblTargStren->setText(QString::number(s.TargetStrength(false)));
    m_currentTemperature = s.Temperature(false);
    DisplaySensorTemperature();
    // Errors stays 0 when no error is active, so the record never carries bits from an earlier
    // poll.
    int32_t errors = 0;
    if (s.ErrorActive(false)) {
        errors = s.Errors();
        // Each bit maps to one box: for example, errors = 5 (bits 0 and 2) checks the EE
        // replacement and temperature boxes and clears the other two.
        chkEEReplacementErr->setChecked(errors & 1);
        chkBrownOutErr->setChecked(errors & 2);
        chkTemperatureErr->setChecked(errors & 4);
        chkPeakDetector->setChecked(errors & 8);
        fraErrors->show();
    } else {
        fraErrors->hide();
    }
    // The time is stamped before ShowWhetherLive so that the check sees the fresh reading.
    m_hasReading = true;
    m_sinceReading.start();
    m_readingTime = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    ShowWhetherLive();

    // Strength, switch output and error state are asked of the sensor again for the record rather
    // than taken from the labels.
    PolledReading polled;
    polled.time = QDateTime::currentDateTime();
    polled.idTag = s.IDTag();
    polled.status.targetDetected = target;
    polled.status.range = m_currentDistance;
    polled.status.temperature = m_currentTemperature;
    polled.status.targetStrength = s.TargetStrength(false);
    polled.status.switchOutput = s.SwitchModeOutput(false);
    polled.status.errorActive = s.ErrorActive(false);
    polled.status.errors = errors;
    polled.lowVoltage = m_record.LowVoltage;
    // The record carries the same text the output label shows.
    polled.outputText = m_record.CommOnlyOutput ? QString() : lblOutputValue->text();
    polled.outputUnit = m_record.CurrentOutput ? QStringLiteral("mA") : QStringLiteral("V");
    emit statusPolled(polled);
}

QString frmMain::OutputText(Sensor& s) {
    // Without switch mode, a lost echo shows the user's no-echo text exactly as typed.
    const bool target = s.TargetDetected(false);
    if (!opSwitchMode->isChecked() && !target)
        return txtVorIforNoEcho->text();
    // The boxes hold volts or milliamps; the line runs in the sensor's mV or µA.
    const auto value = [](QLineEdit* e) {
        // Volts or milliamps in the box become integer millivolts or microamps: "2.5" gives 2500,
        // and empty or non-numeric text gives 0.
        return static_cast<int32_t>(std::lround(e->text().toDouble() * 1000.0));
    };
    StatusReading reading;
    reading.targetDetected = target;
    reading.range = m_currentDistance;
    reading.switchOutput = s.SwitchModeOutput(false);
    OutputSettings settings;
    settings.switchMode = opSwitchMode->isChecked();
    settings.currentOutput = m_record.CurrentOutput;
    settings.range1 = m_range1;
    settings.output1 = value(txtVoltsOrMilliamps1);
    settings.range2 = m_range2;
    settings.output2 = value(txtVoltsOrMilliamps2);
    // The global qualifier calls the free OutputText function, not this member of the same name.
    return ::OutputText(reading, settings);
}

// A non-zero TemperatureUnits selection means Fahrenheit, matching the unit label set in
// DisplaySensorTemperature.
QString frmMain::TemperatureText(int32_t count) const {
    return DisplayTables::TemperatureText(count, m_record.LowVoltage,
                                          Selections().TemperatureUnits != 0);
}

void frmMain::DisplaySensorTemperature() {
    lblTemperature->setText(TemperatureText(m_currentTemperature));
    lblTempUnits->setText(Selections().TemperatureUnits != 0 ? QStringLiteral("°F")
                                                             : QStringLiteral("°C"));
}
