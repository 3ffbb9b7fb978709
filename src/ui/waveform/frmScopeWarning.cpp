/*
 * Builds the modal confirmation shown before a waveform capture: a warning icon beside the fixed
 * warning text, with the two buttons right-aligned underneath. EnterDisplay is wired to accept and
 * AbortDisplay to reject, so the dialog's result tells which was chosen; closing it any other way
 * also rejects.
 */
#include "ui/waveform/frmScopeWarning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Static, so the same wording can be had without building the dialog.
QString frmScopeWarning::WarningText() {
    return QStringLiteral("WARNING: Displaying the ultrasonic signal will affect the outputs of "
                          "the selected Sensor, and may affect your process. After displaying "
                          "the signal, the Sensor will be restarted, as from a power up "
                          "condition.");
}

frmScopeWarning::frmScopeWarning(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmScopeWarning"));
    setWindowTitle(tr("Ultrasonic Waveform"));
    setModal(true);

    auto* icon = new QLabel(this);
    // The icon comes from the current style at 40 by 40 pixels; top alignment keeps it level with
    // the first line when the text wraps onto several lines.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    icon->setAlignment(Qt::AlignTop);
    lblWarning = new QLabel(WarningText(), this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    // Without a minimum width the word-wrapped label could be squeezed into a tall, narrow column.
    lblWarning->setMinimumWidth(380);

    EnterDisplay = new QPushButton(tr("&Display the Signal"), this);
    EnterDisplay->setObjectName(QStringLiteral("EnterDisplay"));
    AbortDisplay = new QPushButton(tr("&Cancel"), this);
    AbortDisplay->setObjectName(QStringLiteral("AbortDisplay"));
    // A stray Enter must not disturb a sensor in a running process.
    AbortDisplay->setDefault(true);
    connect(EnterDisplay, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbortDisplay, &QPushButton::clicked, this, &QDialog::reject);

    auto* text = new QHBoxLayout;
    text->addWidget(icon);
    text->addWidget(lblWarning, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(EnterDisplay);
    buttons->addWidget(AbortDisplay);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(text);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}
