/*
 * Connects the main window to the waveform viewer. The menu action waits for a free bus and then
 * calls ShowAcousticData. That method pauses the status poll, shows the scope warning outside
 * factory mode, runs the viewer modally, and resumes the poll only if it had been running. The
 * other methods answer the viewer through AcousticSignalHost. Each reads the main window's
 * widgets, editor or selections at the moment of the call, so the viewer gets what the window
 * shows then.
 */
#include "ui/main/AcousticSignalCommands.h"

#include "core/ModelControls.h"
#include "core/RunOptions.h"
#include "core/SensorProgrammer.h"
#include "core/UserSelections.h"
#include "sensor/RoutineLog.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/PrintThisForm.h"
#include "ui/main/frmMain.h"
#include "ui/waveform/frmAcousticSignal.h"
#include "ui/waveform/frmScopeWarning.h"
#include "waveform/WaveformWindowFields.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

AcousticSignalCommands::AcousticSignalCommands(frmMain& window)
    : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("AcousticSignalCommands"));
    window.mnutopShowAcousticData->setToolTip(
        tr("Capture the selected sensor's echo and plot it against its thresholds"));
    // The viewer's captures are bus jobs of its own: it never opens inside another job.
    connect(window.mnutopShowAcousticData, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("waveform viewer"),
                             [this] { ShowAcousticData(); });
    });
}

void AcousticSignalCommands::ShowAcousticData() {
    RoutineLog log("frmMain.mnutopShowAcousticData_Click");
    // This is noted before the timer stops, so afterwards only a poll that was on is resumed; a
    // poll the user had off stays off.
    const bool pollWasOn = m_window.tmrUpdateStatus->isActive();
    m_window.StopStatusTimer();
    bool enter = Options().factoryMode;
    if (!enter) {
        frmScopeWarning warning(&m_window);
        // Only an accepted warning opens the viewer; declining still falls through to the poll
        // check below.
        enter = warning.exec() == QDialog::Accepted;
    }
    if (enter) {
        frmAcousticSignal viewer(*this, &m_window);
        viewer.exec();
    }
    if (pollWasOn)
        m_window.ResumeStatusPoll();
}

void AcousticSignalCommands::ShowFileAlone(const QString& path) {
    RoutineLog log("frmMain.ShowWaveformFile");
    frmAcousticSignal viewer(*this, &m_window);
    // Once the viewer shows: a file that cannot be read is reported over it.
    QTimer::singleShot(0, &viewer, [&viewer, path] { viewer.RecallFile(path); });
    viewer.exec();
}

AppState& AcousticSignalCommands::App() {
    return m_window.App();
}

int AcousticSignalCommands::SelectedIDTag() const {
    return m_window.CurrentIDTag();
}

AcousticSignalHost::SensorLabels AcousticSignalCommands::SelectedSensorLabels() const {
    SensorLabels l;
    l.serialNumber = m_window.lblSerialNumber->text();
    l.userDescription = m_window.txtUserDescription->text();
    // The manual temperature carries its unit label only when the preset-temperature option is
    // chosen.
    if (m_window.opPresetTemperature->isChecked())
        l.manualTemperature = m_window.txtManualTemperature->text() + QLatin1Char(' ') +
                              m_window.lblManualTempUnits->text();
    else
        l.manualTemperature = tr("not used");
    l.sensitivity = m_window.cboSensitivity->currentText();
    return l;
}

int AcousticSignalCommands::TransmitPowerSelection() const {
    // An edit not yet programmed is not what the sensor should be left with.
    const EditedParameters* held = m_window.Editor().HeldValues();
    // Held values count only in edit mode. Otherwise, or when none are held, the transmit-power
    // combo box's item data is returned.
    if (m_window.Editor().InEditMode() && held)
        return held->xmit10V;
    return m_window.cboTransmitPower->currentData().toInt();
}

QString AcousticSignalCommands::TemperatureText(int32_t count) const {
    // Any non-zero TemperatureUnits selection means Fahrenheit; the number itself comes from the
    // window's conversion of the count.
    const QString unit =
        Selections().TemperatureUnits != 0 ? QStringLiteral("°F") : QStringLiteral("°C");
    return m_window.TemperatureText(count) + QLatin1Char(' ') + unit;
}

int AcousticSignalCommands::Message1(const QString& text) {
    return m_window.Message1(text);
}

bool AcousticSignalCommands::PrintWindow(QWidget* window) {
    RoutineLog log("frmAcousticSignal.mnuPrint_Click");
    return PrintThisForm(window);
}

WaveformTextFields AcousticSignalCommands::TextFileFields(Sensor& sensor) {
    // Held values are used whenever they exist. Otherwise the parameters are read from the sensor
    // itself, using the model controls for the window's sensor record.
    const ParameterEditor& editor = m_window.Editor();
    // What the sensor holds, as the window showed it before any edit.
    const EditedParameters held =
        editor.HeldValues()
            ? *editor.HeldValues()
            : ReadSensorParameters(sensor, ModelControlsFor(m_window.SensorRecord()));
    WaveformWindowReadings r;
    r.serialNumber = m_window.lblSerialNumber->text();
    r.model = sensor.Model();
    r.temperature = m_window.lblTemperature->text();
    r.range = m_window.lblAvgDist->text();
    // The units label is taken only when it would be visible in the window, so a hidden label
    // gives an empty unit.
    r.rangeUnits =
        m_window.lblDistUnits->isVisibleTo(&m_window) ? m_window.lblDistUnits->text() : QString();
    r.sensitivity = m_window.cboSensitivity->currentText();
    // These four readings come from the sensor object, not from the window's widgets.
    r.calVal10V = sensor.CalVal10V();
    r.lockOutLp = sensor.LockOutLp();
    r.enableErrors = sensor.EnableErrors();
    r.errors = sensor.Errors();
    return WaveformWindowFields(held, editor.Context(), r);
}
