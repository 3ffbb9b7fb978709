/*
 * Implements the ID tag change dialog. The constructor stops the status poll, remembering whether
 * it was running, and fills the list with the tags AvailableIDTags returns for the sensors found;
 * each item carries its number as data. OK runs cmdOk_Click as a bus job, which reprograms the
 * shown sensor and arms a new search, or reports the sensor as lost on a KestaError. Both outcomes
 * set m_changeMade and accept, and only reject restarts the poll.
 */
#include "ui/main/frmChangeIDTag.h"

#include "base/KestaError.h"
#include "core/IDTagChange.h"
#include "core/UserSelections.h"

#include "sensor/RoutineLog.h"
#include "ui/main/MainWindowCommands.h"
#include "ui/main/frmMain.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmChangeIDTag::frmChangeIDTag(frmMain& main) : QDialog(&main), m_main(main) {
    RoutineLog log("frmChangeIDTag.Form_Load");
    setObjectName(QStringLiteral("frmChangeIDTag"));
    setWindowTitle(tr("Change ID Tag"));
    setModal(true);

    // The poll would talk to the sensor while its ID tag is being rewritten.
    m_pollWasRunning = main.tmrUpdateStatus->isActive();
    main.StopStatusTimer();

    lblChangeID1 = new QLabel(this);
    lblChangeID1->setObjectName(QStringLiteral("lblChangeID1"));
    lblChangeID1->setText(QStringLiteral("Change ID Tag from ") +
                          QString::number(main.CurrentIDTag()) + QStringLiteral(" to"));

    cboAvailableIDs = new QComboBox(this);
    cboAvailableIDs->setObjectName(QStringLiteral("cboAvailableIDs"));
    cboAvailableIDs->setEditable(false); // a choice from the list only, nothing typed
    for (int id : IDTagChange::AvailableIDTags(main.App().Found()))
        cboAvailableIDs->addItem(QString::number(id), id);
    // With no free ID tag the list has no selection, and OK stays disabled.
    cboAvailableIDs->setCurrentIndex(cboAvailableIDs->count() > 0 ? 0 : -1);
    lblChangeID1->setBuddy(cboAvailableIDs);

    cmdOk = new QPushButton(tr("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdOk->setEnabled(cboAvailableIDs->count() > 0);
    cmdCancel = new QPushButton(tr("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        m_main.RunBusJob(this, QStringLiteral("change ID tag"), [this] { cmdOk_Click(); });
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmChangeIDTag::reject);

    auto* choice = new QHBoxLayout;
    choice->addWidget(lblChangeID1);
    choice->addWidget(cboAvailableIDs);
    choice->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

void frmChangeIDTag::cmdOk_Click() {
    RoutineLog log("frmChangeIDTag.cmdOK_Click");
    Sensor* sensor = m_main.ShownSensor();
    bool numeric = false;
    // The tag comes from the item's data; with nothing selected the data is invalid, numeric stays
    // false and nothing is sent.
    const int newTag = cboAvailableIDs->currentData().toInt(&numeric);
    if (!sensor || !numeric)
        return;
    try {
        sensor->ChangeIDTag(static_cast<uint8_t>(newTag));
    } catch (const KestaError& e) {
        // The sensor stopped answering half-way: treat it as any lost sensor and search again.
        m_changeMade = true;
        accept();
        m_main.LostCommunicationWithSensor(e.Description());
        return;
    }
    const int oldTag = m_main.CurrentIDTag();
    // Remember records the new tag in the user's selections; a non-empty result is shown as a
    // second message after the change itself.
    const QString widened = IDTagChange::Remember(Selections(), newTag);
    m_main.Message1(QStringLiteral("ID Tag changed from %1 to %2").arg(oldTag).arg(newTag));
    if (!widened.isEmpty())
        m_main.Message1(widened);
    m_main.ArmStartUpTimer(QStringLiteral("Start Up Timer Enabled in frmChangeIDTag.cmdOK_Click"));
    // Set before accept, so ChangeMade already reports true by the time the dialog's exec returns.
    m_changeMade = true;
    accept();
}

void frmChangeIDTag::reject() {
    // The poll restarts at its 220 ms interval only if no change was made, the poll was running
    // before the dialog opened and automatic status update is still on.
    if (!m_changeMade && m_pollWasRunning && m_main.App().automaticStatusUpdate)
        m_main.tmrUpdateStatus->start(220);
    QDialog::reject();
}
