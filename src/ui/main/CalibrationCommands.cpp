#include "ui/main/CalibrationCommands.h"

#include "base/KestaError.h"
#include "sensor/RoutineLog.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmCalTemperature.h"
#include "ui/main/frmCalVorI.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>

CalibrationCommands::CalibrationCommands(frmMain& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("CalibrationCommands"));
    for (QAction* a : {window.mnuCalVorI, window.mnuCalTemperature, window.mnuDispTempCal}) {
        a->setToolTip(QString());
        a->setStatusTip(QString());
    }
    // The windows run their clicks as jobs of their own: they never open inside another job.
    connect(window.mnuCalVorI, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("output calibration"),
                             [this] { CalibrateOutput(); });
    });
    connect(window.mnuCalTemperature, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("temperature calibration"),
                             [this] { CalibrateTemperature(); });
    });
    connect(window.mnuDispTempCal, &QAction::triggered, this, [this] {
        m_window.RunBusJob(this, QStringLiteral("display temperature cal"),
                           [this] { DisplayTemperatureCal(); });
    });

    // As the file commands: the window shows a sensor (or none) after every start-up stage,
    // selection and job, and an edit takes the output calibration away.
    connect(window.tmrStartUp, &QTimer::timeout, this, &CalibrationCommands::RefreshEnabled);
    connect(window.cboSensorID, &QComboBox::currentIndexChanged, this,
            &CalibrationCommands::RefreshEnabled);
    connect(&window.App().Bus(), &BusGuard::busyChanged, this,
            &CalibrationCommands::RefreshEnabled);
    connect(&window.Editor(), &ParameterEditor::editModeChanged, this,
            &CalibrationCommands::RefreshEnabled);
    RefreshEnabled();
}

void CalibrationCommands::RefreshEnabled() {
    Sensor* s = m_window.ShownSensor();
    const bool withFirmware = s && !s->BootloaderOnly() && !m_window.SearchPending();
    const SensorDependentValues& record = m_window.SensorRecord();
    m_window.mnuCalVorI->setText(record.CurrentOutput ? tr("&Calibrate Current...")
                                                      : tr("&Calibrate Voltage..."));
    // A sensor without firmware hides the entry; one that only talks has no output to calibrate.
    m_window.mnuCalVorI->setVisible(!s || !s->BootloaderOnly());
    m_window.mnuCalVorI->setEnabled(withFirmware && !record.CommOnlyOutput &&
                                    !m_window.Editor().InEditMode());
    m_window.mnuCalTemperature->setEnabled(withFirmware);
    m_window.mnuDispTempCal->setEnabled(withFirmware);
}

void CalibrationCommands::CalibrateOutput() {
    RoutineLog log("frmMain.mnuCalVorI_Click");
    Sensor* s = m_window.ShownSensor();
    if (!s || s->BootloaderOnly())
        return;
    // No edit can be pending (the entry is off in edit mode), so the option shows the sensor's.
    frmCalWarning warning(&m_window, m_window.SensorRecord().CurrentOutput,
                          m_window.opSwitchMode->isChecked());
    if (warning.exec() != QDialog::Accepted)
        return;
    frmCalVorI dialog(m_window);
    dialog.exec();
    // Taken down from outside (the program ending): still leave the sensor as it was.
    dialog.EndIfOpen();
}

void CalibrationCommands::CalibrateTemperature() {
    RoutineLog log("frmMain.mnuCalTemperature_Click");
    Sensor* s = m_window.ShownSensor();
    if (!s || s->BootloaderOnly())
        return;
    frmCalTemperature dialog(m_window);
    dialog.exec();
    dialog.EndIfOpen();
}

void CalibrationCommands::DisplayTemperatureCal() {
    RoutineLog log("frmMain.mnuDispTempCal_Click");
    const std::shared_ptr<Sensor> s = m_window.App().SensorRef(m_window.CurrentIDTag());
    if (!s || s->BootloaderOnly())
        return;
    try {
        m_window.Message1(QStringLiteral("Temperature Cal Value = ") +
                          QString::number(s->TemperatureCal()));
    } catch (const KestaError& e) {
        m_window.LostCommunicationWithSensor(e.Description());
    }
}
