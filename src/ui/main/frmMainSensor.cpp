// Selecting a sensor and setting the window up for it (or for none).
#include "base/DiagnosticLog.h"
#include "base/Prompter.h"
#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "link/SerialTrafficLog.h"
#include "ui/main/MessageList.h"
#include "ui/main/NoFirmwareNotice.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"
#include <QTimer>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <utility>

// Callers check the result for null, because the current ID may have no sensor behind it.
Sensor* frmMain::ShownSensor() const {
    return m_app->SensorAt(m_currentIDTag);
}

void frmMain::SensorSelected() {
    // While the list is being refilled, index changes must not select a sensor.
    if (m_filling)
        return;
    bool numeric = false;
    const int id = cboSensorID->currentText().toInt(&numeric);
    // An empty list or text that is not a number leaves no sensor shown (-1).
    if (!numeric) {
        m_currentIDTag = -1;
        return;
    }
    try {
        // The ID becomes current and is remembered as the last one displayed before the sensor is
        // looked up. So an ID with no sensor object is still the one shown and remembered.
        m_currentIDTag = id;
        Selections().LastDisplayedIDTag = id;
        Sensor* s = m_app->SensorAt(id);
        if (!s)
            return;
        // A sensor that only has its bootloader gets the no-firmware state, not a parameter read.
        if (s->BootloaderOnly())
            ShowBootloaderOnly(id);
        else
            InitForNewSensor(*s);
    } catch (const std::exception& e) {
        // Any std::exception raised while the form is set up is handled as lost communication.
        LostCommunicationWithSensor(QString::fromLocal8Bit(e.what()));
    }
}

void frmMain::LostCommunicationWithSensor(const QString& error) {
    if (Options().debugMessages) {
        const QString text =
            QStringList{
                QStringLiteral("DebugMessages Command Line Option triggers this message."),
                QStringLiteral("End Users shouldn't see this."),
                QStringLiteral("Error Message: ") + error,
                QString(),
                QStringLiteral("Regardless, the program treats this error like a lost comm "),
                QStringLiteral("problem and will do a re-search for sensors."),
                QString(),
                QStringLiteral("Click 'OK' to continue, Click 'Cancel' to end the program.")}
                .join(QLatin1Char('\n'));
        // Only with the debugMessages option is the user asked. Cancel closes the window and ends
        // the event loop with code 0.
        if (Prompter::Current().Ask(DisplayTables::kWindowTitle, text,
                                    Prompter::Buttons::OkCancel) == Prompter::Answer::Cancel) {
            close();
            QApplication::exit(0);
            return;
        }
    }
    Message1(QStringLiteral("Lost communication with sensor, ID Tag ") +
             QString::number(m_currentIDTag));
    // The lost ID is kept so that SayWhenAnotherSensorIsShown can report it after the next search.
    m_lostIDTag = m_currentIDTag;
    // Polling stops, so no status request goes to the lost sensor before the search.
    tmrUpdateStatus->stop();
    if (Options().monitorSerial)
        LogSerialBytes(QStringLiteral("Start Up Timer Enabled in frmMain.cboSensorID_Click"));
    // Arms a search in 50 ms, as ArmStartUpTimer does.
    tmrStartUp->start(50);
}

void frmMain::SayWhenAnotherSensorIsShown() {
    // The sensor shown now failed at once and asked for another search: that one will tell.
    if (tmrStartUp->isActive())
        return;
    // exchange reads the lost ID and clears it in one step, so each loss is reported at most once.
    const int lost = std::exchange(m_lostIDTag, -1);
    // Values of 0 or below mean no ID. If nothing was lost or nothing is shown now, nothing is
    // said.
    if (lost <= 0 || m_currentIDTag <= 0)
        return;
    // The same sensor answered again, so the status bar is cleared.
    if (m_currentIDTag == lost) {
        statusBar()->clearMessage();
        return;
    }
    // The large display looks the same for any sensor: a change nobody asked for is said aloud.
    const QString text = QStringLiteral("ID Tag %1 is not answering; now showing ID Tag %2")
                             .arg(lost)
                             .arg(m_currentIDTag);
    // For example, if ID 3 was lost and ID 5 is shown, the text reads "ID Tag 3 is not answering;
    // now showing ID Tag 5".
    Message1(text);
    statusBar()->showMessage(text);
}

void frmMain::InitForNewSensor(Sensor& sensor) {
    LogDiagnostic(QStringLiteral("frmMain.InitForNewSensor - start"));
    const bool wasReady = m_ready;
    // m_ready is restored to its old value rather than set to true. During a search, which clears
    // it, it stays false until the search ends.
    m_ready = false;
    const int fw = sensor.FWVersion();
    const int code = sensor.SensorCode();
    // The record built from code, firmware and the plus flag (1 or 0) drives the limits, controls,
    // captions and lists that follow, so it has to come first.
    m_record = OndoModule::SetSensorDependentValues(code, fw, sensor.PlusEnabled() ? 1 : 0);
    m_editor->RefreshLimits();
    ShowModelControls();
    // Shown only from firmware 40 up. A sensor on firmware 39 hides the entry.
    mnuProgramFirmware->setVisible(fw >= 40);
    SetOutputCaptions();
    SetSwitchModeLists();
    FillThresholdLists();
    lblSerialNumber->setText(QString::number(sensor.SerNum()));
    QString model = sensor.Model();
    const QString reseller = sensor.UserModelName();
    // Appends the user model name unless it is empty or "Unknown", giving for example "Model
    // (Name), firmware 62".
    if (reseller != QLatin1String("Unknown") && !reseller.isEmpty())
        model += QStringLiteral("  (") + reseller + QLatin1Char(')');
    lblFactoryDescription->setText(model + QStringLiteral(", firmware ") + QString::number(fw));
    // The form is cleared before the read, so no value from the previous sensor stays on screen.
    ClearAll();
    GetAndDisplayAllSensorParameters();
    m_editor->EditMode(false);
    lblNoSensors->hide();
    lblOnLine->setText(tr("%n sensor(s) on line", nullptr, SensorsOnLine()));
    lblOnLine->show();
    cmdEstablishComm->hide();
    EnableSensorCommands(true);
    mnuAbsoluteTargetStrength->setVisible(true);
    mnuDisplayDefaults->setVisible(true);
    m_ready = wasReady;
    // Edit mode was just ended above, so polling only depends on the automatic-update flag.
    if (m_app->automaticStatusUpdate)
        tmrUpdateStatus->start(220);
    LogDiagnostic(QStringLiteral("frmMain.InitForNewSensor - end"));
}

void frmMain::EnableSensorCommands(bool on) {
    cmdManualTrigger->setEnabled(on);
    cmdResetError->setEnabled(on);
    mnuResetError->setEnabled(on);
    mnuAbsoluteTargetStrength->setEnabled(on);
    mnuDisplayDefaults->setEnabled(on);
    // The sensor list stays enabled even when the commands are off, so another sensor can still be
    // picked.
    cboSensorID->setEnabled(true);
}

void frmMain::ShowModelControls() {
    const ModelControls c = ModelControlsFor(m_record);
    cboTransmitPower->setVisible(c.transmitPower);
    lblTransmitPower->setVisible(c.transmitPower);
    cboMasterSlave->setVisible(c.masterSlave);
    lblMasterSlave->setVisible(c.masterSlave);
    cboLedOperation->setVisible(c.ledOperation);
    lblLedOperation->setVisible(c.ledOperation);
    frShortPing->setVisible(c.shortPing);
    chkECTC->setVisible(c.closeTargetCheck);
    txtGainSwitchUsecLp->setEnabled(c.longPingGain);
    txtLpLockout->setEnabled(c.longPingGain);
    opLinearMode->setVisible(c.analogOrSwitchOutput);
    opSwitchMode->setVisible(c.analogOrSwitchOutput);
    // Only the chosen output mode's group shows.
    fraLinearMode->setVisible(c.analogOrSwitchOutput && !opSwitchMode->isChecked());
    fraSwitchMode->setVisible(c.analogOrSwitchOutput && opSwitchMode->isChecked());
    lblOutputValue->setVisible(c.analogOrSwitchOutput);
    lblOutputUnits->setVisible(c.analogOrSwitchOutput);
}

void frmMain::ShowBootloaderOnly(int idTag) {
    const Refilling refill(*this);
    tmrUpdateStatus->stop();
    for (QAction* a : {mnuSaveSettings, mnuRecallSettings, mnuBlockDistance, mnuCalTemperature,
                       mnuDispTempCal, mnuWriteSettingsFile})
        a->setEnabled(false);
    mnuAbsoluteTargetStrength->setVisible(false);
    mnuCalVorI->setVisible(false);
    mnuDisplayDefaults->setVisible(false);
    // A bootloader-only sensor can only be programmed, so Program Firmware is shown while the
    // other sensor entries are disabled or hidden.
    mnuProgramFirmware->setVisible(true);
    // Empty default values replace the previous sensor's model values before the limits and
    // captions are refreshed.
    m_record = SensorDependentValues{};
    m_editor->EditMode(false);
    m_editor->RefreshLimits();
    SetOutputCaptions();
    SetSwitchModeLists();
    ClearStatusBox();
    ClearAll();
    lblNoSensors->hide();
    lblOnLine->hide();
    cmdEstablishComm->hide();
    EnableSensorCommands(false);
    lblFactoryDescription->setText(tr("No firmware"));
    Message1(QStringLiteral("Sensor with ID Tag ") + QString::number(idTag) +
             QStringLiteral(" needs to be programmed with firmware."));
    // The notice is given the ID and the number of sensors on line.
    ShowNoFirmwareNotice(this, *this, idTag, SensorsOnLine());
}

void frmMain::InitForNoSensor() {
    tmrUpdateStatus->stop();
    // m_filling keeps the index change caused by clear from starting a select-sensor job.
    m_filling = true;
    cboSensorID->clear();
    m_filling = false;
    // -1 marks that no sensor is shown, as SensorSelected does for text that is not a number.
    m_currentIDTag = -1;
    m_record = SensorDependentValues{};
    m_editor->EditMode(false);
    m_editor->RefreshLimits();
    ClearStatusBox();
    ClearAll();
    EnableSensorCommands(false);
    // Change ID is disabled here because EnableSensorCommands does not touch it.
    cmdChangeIDTag->setEnabled(false);
    lblOnLine->hide();
    lblNoSensors->setText(tr("No Sensors"));
    lblNoSensors->show();
    cmdEstablishComm->show();
    cmdEstablishComm->setEnabled(true);
}

void frmMain::ResetErrors() {
    // The shared_ptr keeps the sensor alive for the whole job, even if the sensor list is released
    // meanwhile.
    const std::shared_ptr<Sensor> held = m_app->SensorRef(m_currentIDTag);
    Sensor* s = held.get();
    if (!s || s->BootloaderOnly())
        return;
    const bool wasReady = m_ready;
    m_ready = false;
    try {
        // Clears the errors, reboots the sensor, then reads every parameter again so the form
        // shows the state after the reset.
        s->SetErrors(0);
        s->Boot();
        GetAndDisplayAllSensorParameters();
    } catch (const KestaError& e) {
        // m_ready is restored before the loss is handled, so the search this arms sees the same
        // state it would without the error.
        m_ready = wasReady;
        LostCommunicationWithSensor(e.Description());
        return;
    }
    m_ready = wasReady;
    // This message is given only when the reset, the boot and the read all succeeded.
    Message1(QStringLiteral("Errors reset on the sensor with ID Tag %1").arg(m_currentIDTag));
}

void frmMain::ToggleAbsoluteTargetStrength() {
    Sensor* s = ShownSensor();
    if (!s || s->BootloaderOnly())
        return;
    // The entry toggled its own mark already; that new mark is what the sensor gets.
    const bool on = mnuAbsoluteTargetStrength->isChecked();
    try {
        // The new value is written and the sensor rebooted, so it takes effect.
        s->SetAbsoluteTargetStrength(on);
        s->Boot();
    } catch (const KestaError& e) {
        // A byte handed to the port may still never have reached the sensor (a converter pulled
        // out takes writes into its buffer), so the mark goes back to the last value known to be
        // held; the search that follows reads the sensor and sets the mark from what it holds.
        mnuAbsoluteTargetStrength->setChecked(!on);
        LostCommunicationWithSensor(e.Description());
    }
}
