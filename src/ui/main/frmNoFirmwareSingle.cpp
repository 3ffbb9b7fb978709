/*
 * Builds the notice shown when the only sensor on line answers through its bootloader alone.
 * Program Firmware accepts the dialog and then calls the main window's programming hook, and Close
 * Message rejects it.
 */
#include "ui/main/frmNoFirmwareSingle.h"

#include "ui/main/MainWindowHooks.h"
#include "ui/main/NoFirmwareNotice.h"

#include <QLabel>
#include <QPushButton>

frmNoFirmwareSingle::frmNoFirmwareSingle(MainWindowHooks& hooks, QWidget* parent)
    : QDialog(parent), m_hooks(hooks) {
    setObjectName(QStringLiteral("frmNoFirmwareSingle"));
    setWindowTitle(QStringLiteral("On-Line Sensor is Missing Firmware"));

    lblMessage = new QLabel(QStringLiteral("The selected sensor needs firmware."), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    // Unlike the multi-sensor message, this one has no line breaks of its own, so wrapping fits it
    // to the dialog.
    lblMessage->setWordWrap(true);

    btnProgramFirmware = new QPushButton(QStringLiteral("&Program Firmware . . ."), this);
    btnProgramFirmware->setObjectName(QStringLiteral("btnProgramFirmware"));
    // As the default button, Program Firmware is what Enter presses.
    btnProgramFirmware->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("&Close Message"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    LayOutNoFirmwareNotice(*this, lblMessage, btnProgramFirmware, btnClose);

    connect(btnProgramFirmware, &QPushButton::clicked, this, [this] {
        // Closed first: programming runs its own windows and restarts the search when done.
        accept();
        m_hooks.ProgramFirmware();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}
