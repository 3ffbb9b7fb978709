#include "ui/main/frmNoFirmwareSingle.h"

#include "ui/main/MainWindowHooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmNoFirmwareSingle::frmNoFirmwareSingle(MainWindowHooks& hooks, QWidget* parent)
    : QDialog(parent), m_hooks(hooks) {
    setObjectName(QStringLiteral("frmNoFirmwareSingle"));
    setWindowTitle(QStringLiteral("On-Line Sensor is Missing Firmware"));

    lblMessage = new QLabel(QStringLiteral("The selected sensor needs firmware."), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);

    btnProgramFirmware = new QPushButton(QStringLiteral("&Program Firmware . . ."), this);
    btnProgramFirmware->setObjectName(QStringLiteral("btnProgramFirmware"));
    btnProgramFirmware->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("&Close Message"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnProgramFirmware);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(btnProgramFirmware, &QPushButton::clicked, this, [this] {
        // Closed first: programming runs its own windows and restarts the search when done.
        accept();
        m_hooks.ProgramFirmware();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}
