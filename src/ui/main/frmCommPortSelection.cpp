/*
 * Implements the port dialog. The box takes digits only, and every change to its text updates the
 * device label through ShowDevice; choosing an entry in the network ports box writes its number
 * into the box. OK runs ApplyPortNumber as a bus job through MainWindowHooks. On success the
 * dialog closes and a new search is armed; on failure a warning is shown, the poll resumes and the
 * dialog stays open for another number. ApplyPortNumber is public so the guided port discovery can
 * use an instance it never shows, with a number it writes into the box.
 */
#include "ui/main/frmCommPortSelection.h"

#include "base/DiagnosticLog.h"
#include "base/Prompter.h"
#include "link/PortTable.h"
#include "ui/main/DigitKeyFilter.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/main/NetworkPortsBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// An emptied box means port 0, which no device has.
int BoxPort(const QLineEdit* box) {
    // Empty or non-numeric text fails toInt and yields 0.
    bool ok = false;
    const int n = box->text().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

frmCommPortSelection::frmCommPortSelection(MainWindowHooks& hooks, QWidget* parent)
    : QDialog(parent), m_hooks(hooks) {
    setObjectName(QStringLiteral("frmCommPortSelection"));
    setWindowTitle(QStringLiteral("Communication Port"));

    const int current = m_hooks.CommPort();
    lblCurrentPort = new QLabel(QStringLiteral("Current Port Number is %1").arg(current), this);
    lblCurrentPort->setObjectName(QStringLiteral("lblCurrentPort"));

    txtCommPortNumber = new QLineEdit(QString::number(current), this);
    txtCommPortNumber->setObjectName(QStringLiteral("txtCommPortNumber"));
    DigitKeyFilter::Install(txtCommPortNumber);
    txtCommPortNumber->setMaximumWidth(
        txtCommPortNumber->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 24);
    // The current number starts selected, so typing replaces it.
    txtCommPortNumber->selectAll();

    lblPortDevice = new QLabel(this);
    lblPortDevice->setObjectName(QStringLiteral("lblPortDevice"));
    lblPortDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    auto* numberLabel = new QLabel(QStringLiteral("New &Port Number:"), this);
    numberLabel->setBuddy(txtCommPortNumber);
    form->addRow(numberLabel, txtCommPortNumber);
    form->addRow(QStringLiteral("Device:"), lblPortDevice);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);

    fraNetworkPorts = new NetworkPortsBox(hooks, this);
    connect(fraNetworkPorts, &NetworkPortsBox::portChosen, this, [this](int n) {
        txtCommPortNumber->setText(QString::number(n));
        ShowDevice();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCurrentPort);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(fraNetworkPorts);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    // Called once by hand for the starting number, because textChanged is connected only
    // afterwards.
    ShowDevice();
    connect(txtCommPortNumber, &QLineEdit::textChanged, this, &frmCommPortSelection::ShowDevice);
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        m_hooks.RunBusJob(this, QStringLiteral("open port"), [this] { ApplyPortNumber(); });
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmCommPortSelection::ShowDevice() {
    const int n = BoxPort(txtCommPortNumber);
    // Zero and negative numbers show "(no port)" without consulting the port table.
    lblPortDevice->setText(n >= 1 ? PortTable::Describe(n) : QStringLiteral("(no port)"));
}

bool frmCommPortSelection::ApplyPortNumber() {
    LogDiagnostic(QStringLiteral("frmCommPortSelection.cmdOK_Click - start"));
    // The poll stops before the open is tried, whatever the outcome; only the failure path resumes
    // it here.
    m_hooks.StopStatusTimer();
    const int n = BoxPort(txtCommPortNumber);
    if (!m_hooks.OpenCommPort(n)) {
        const QString why = m_hooks.PortOpenProblem();
        // The reason from PortOpenProblem is added after a blank line and left out when it is
        // empty.
        Prompter::Current().Ask(
            QStringLiteral("Error Opening Port"),
            QStringLiteral("Port %1 cannot be opened.").arg(n) +
                (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why + QLatin1Char('.')),
            Prompter::Buttons::Ok, Prompter::Icon::Warning);
        // The port in use is still open: its sensor goes on being shown live.
        m_hooks.ResumeStatusPoll();
        // Focus and selection go back to the box, so the user can type another number at once.
        txtCommPortNumber->setFocus();
        txtCommPortNumber->selectAll();
        LogDiagnostic(QStringLiteral("frmCommPortSelection.cmdOK_Click - end"));
        return false;
    }
    // Closes the dialog before the new search is armed.
    accept();
    m_hooks.ArmStartUpTimer(
        QStringLiteral("Start Up Timer Enabled in frmCommPortSelection.cmdOK_Click"));
    LogDiagnostic(QStringLiteral("frmCommPortSelection.cmdOK_Click - end"));
    return true;
}
