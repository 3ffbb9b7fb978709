#include "ui/main/frmNoFirmwareMulti.h"

#include "ui/main/MainWindowHooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

QString frmNoFirmwareMulti::MessageText(int idTag) {
    return QStringList{
        QStringLiteral("The selected sensor needs firmware."),
        QStringLiteral("To program the firmware, remove all sensors"),
        QStringLiteral("that are on-line except ID tag %1.").arg(idTag),
        QStringLiteral("Then click \"Establish Communication\" below."),
    }
        .join(QLatin1Char('\n'));
}

frmNoFirmwareMulti::frmNoFirmwareMulti(MainWindowHooks& hooks, int idTag, QWidget* parent)
    : QDialog(parent), m_hooks(hooks) {
    setObjectName(QStringLiteral("frmNoFirmwareMulti"));
    setWindowTitle(QStringLiteral("On-Line Sensor is Missing Firmware"));

    lblMessage = new QLabel(MessageText(idTag), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));

    cmdEstablishCommunication = new QPushButton(QStringLiteral("&Establish Communication"), this);
    cmdEstablishCommunication->setObjectName(QStringLiteral("cmdEstablishCommunication"));
    cmdEstablishCommunication->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("&Close Message"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->setSpacing(10);
    buttons->addWidget(cmdEstablishCommunication);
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

    connect(cmdEstablishCommunication, &QPushButton::clicked, this, [this] {
        accept();
        m_hooks.EstablishComm();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}
