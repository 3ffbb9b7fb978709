/*
 * Builds the notice for a sensor without firmware that shares the bus with others. Its message
 * names the one ID tag to leave on line. Establish Communication accepts the dialog and then calls
 * the main window's hook, while Close Message only rejects it. The layout is shared with the
 * single-sensor notice through LayOutNoFirmwareNotice.
 */
#include "ui/main/frmNoFirmwareMulti.h"

#include "ui/main/MainWindowHooks.h"
#include "ui/main/NoFirmwareNotice.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

// Static, so the text can be built without a dialog; the four lines are joined with newlines, and
// for idTag 7 the third line reads "that are on-line except ID tag 7."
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

    LayOutNoFirmwareNotice(*this, lblMessage, cmdEstablishCommunication, btnClose);

    connect(cmdEstablishCommunication, &QPushButton::clicked, this, [this] {
        // The dialog is accepted, and so hidden, before the hook's work begins.
        accept();
        m_hooks.EstablishComm();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}
