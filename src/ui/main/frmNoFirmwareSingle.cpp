#include "ui/main/frmNoFirmwareSingle.h"

#include "ui/main/MainWindowHooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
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
    buttons->setSpacing(10);
    buttons->addWidget(btnProgramFirmware);
    buttons->addWidget(btnClose);

    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side));
    icon->setAlignment(Qt::AlignTop);
    auto* message = new QHBoxLayout;
    message->addWidget(icon);
    message->addSpacing(12);
    message->addWidget(lblMessage, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addLayout(message);
    layout->addSpacing(18);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(btnProgramFirmware, &QPushButton::clicked, this, [this] {
        // Closed first: programming runs its own windows and restarts the search when done.
        accept();
        m_hooks.ProgramFirmware();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}
