/*
 * Dialog that sets Long Ping Threshold #4 on the first sensor the last search found to kThresh4
 * and reports each try in its list. A click on the button goes through the base dialog's RunJob as
 * a named bus job, and that job calls ChangeEeprom. ChangeEeprom writes the value, restarts the
 * sensor, reads the value back and adds one numbered line for the outcome. The attempt counter
 * lives in the dialog, so the numbers keep rising for as long as it stays open.
 */
#include "ui/factory/frmChangeEEPROM.h"

#include "base/KestaError.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmChangeEEPROM::frmChangeEEPROM(frmMain& main)
    : FactoryBusDialog(main, nullptr, "frmChangeEEPROM") {
    setWindowTitle(tr("Change EEPROM"));
    lstInfo = new QListWidget(this);
    lstInfo->setObjectName(QStringLiteral("lstInfo"));
    // The list is made wide enough for the instruction sentence as it reads with the value 1, plus
    // 40 px, so the first line shows in full.
    lstInfo->setMinimumWidth(lstInfo->fontMetrics().horizontalAdvance(QStringLiteral(
                                 "Click \"Change EEPROM\" to make Long Ping Threshold #4 = 1.")) +
                             40);
    btnChangeEEPROM = new QPushButton(tr("Change EEPROM"), this);
    btnChangeEEPROM->setObjectName(QStringLiteral("btnChangeEEPROM"));
    AddJobButton(btnChangeEEPROM);
    // The click hands the work to RunJob instead of doing it in the slot, so the change runs under
    // the base dialog's bus-job handling.
    connect(btnChangeEEPROM, &QPushButton::clicked, this,
            [this] { RunJob(QStringLiteral("change EEPROM"), [this] { ChangeEeprom(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnChangeEEPROM);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstInfo);
    layout->addLayout(buttons);

    lstInfo->addItem(QStringLiteral("Click \"Change EEPROM\" to make Long Ping Threshold #4 = ") +
                     QString::number(kThresh4) + QStringLiteral("."));
}

void frmChangeEEPROM::ChangeEeprom() {
    RoutineLog log("frmChangeEEPROM.btnChangeEEPROM_Click");
    // The counter goes up before any check, so a click with no sensor also uses a number. For
    // example, a first click with nothing on line logs CHANGE(1), and a later success logs
    // Change(2) verified.
    const int attempt = ++m_attempts;
    const QString failed = QStringLiteral("CHANGE(%1) DID NOT VERIFY.").arg(attempt);
    const QList<int> found = m_main.App().Found();
    // Only the first ID in Found is used; an empty list gives null. The shared_ptr keeps the
    // sensor alive while the job runs.
    const std::shared_ptr<Sensor> sensor =
        found.isEmpty() ? nullptr : m_main.App().SensorRef(found.first());
    if (!sensor) {
        lstInfo->addItem(failed);
        lstInfo->addItem(QStringLiteral("No sensor is on line."));
        lstInfo->scrollToBottom();
        return;
    }
    try {
        sensor->SetThresh4(kThresh4);
        // The sensor takes the threshold from its next start.
        sensor->Boot();
        // Whether the change took is judged only on this read-back after the restart; a mismatch
        // adds the failed line with no further detail.
        const bool took = sensor->Thresh4() == kThresh4;
        lstInfo->addItem(took ? QStringLiteral("Change(%1) verified.").arg(attempt) : failed);
    } catch (const KestaError& e) {
        // No answer is no read-back: the change is not known to have taken.
        lstInfo->addItem(failed);
        lstInfo->addItem(QStringLiteral("Sensor with ID Tag %1: ").arg(sensor->IDTag()) +
                         e.Description());
    }
    // Both branches end here, so the newest line is always scrolled into view.
    lstInfo->scrollToBottom();
}
