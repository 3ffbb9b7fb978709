#include "ui/main/frmChangeIDTag.h"

#include "base/KestaError.h"
#include "core/UserSelections.h"

#include "sensor/RoutineLog.h"
#include "ui/main/MainWindowCommands.h"
#include "ui/main/frmMain.h"
#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kLowestIDTag = 1;
constexpr int kHighestIDTag = 32;
} // namespace

QList<int> frmChangeIDTag::AvailableIDTags(const QList<int>& found) {
    QList<int> free;
    for (int id = kLowestIDTag; id <= kHighestIDTag; ++id)
        if (!found.contains(id))
            free << id;
    return free;
}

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
    for (int id : AvailableIDTags(main.App().Found()))
        cboAvailableIDs->addItem(QString::number(id), id);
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
    // Stored at once: the search that follows selects the sensor by this key, and a crash before
    // the program closes must not send the user looking for the old tag.
    const int oldTag = m_main.CurrentIDTag();
    Selections().LastDisplayedIDTag = newTag;
    // The search that follows must reach the new tag, wherever the stored range lies.
    UserSelections& s = Selections();
    const bool widen = newTag < s.StartSearchID || newTag > s.StopSearchID;
    if (widen) {
        s.StartSearchID = std::min(s.StartSearchID, newTag);
        s.StopSearchID = std::max(s.StopSearchID, newTag);
    }
    SaveUserSelections(Selections());
    m_main.Message1(QStringLiteral("ID Tag changed from %1 to %2").arg(oldTag).arg(newTag));
    if (widen)
        m_main.Message1(QStringLiteral("Search range widened to %1 to %2 to find it")
                            .arg(s.StartSearchID)
                            .arg(s.StopSearchID));
    m_main.ArmStartUpTimer(QStringLiteral("Start Up Timer Enabled in frmChangeIDTag.cmdOK_Click"));
    m_changeMade = true;
    accept();
}

void frmChangeIDTag::reject() {
    if (!m_changeMade && m_pollWasRunning && m_main.App().automaticStatusUpdate)
        m_main.tmrUpdateStatus->start(220);
    QDialog::reject();
}
