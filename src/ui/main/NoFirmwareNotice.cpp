/*
 * Picks and shows the notice for a sensor without firmware, closes any open notice, and gives both
 * notice forms one shared layout. ShowNoFirmwareNotice uses the single-sensor form when at most
 * one sensor is on line and the multi-sensor form otherwise. It then blocks in the dialog's exec
 * loop until the notice closes, after which the notice deletes itself. CloseNoFirmwareNotices ends
 * that loop by rejecting any visible notice it finds among the top-level windows.
 */
#include "ui/main/NoFirmwareNotice.h"

#include "ui/main/frmNoFirmwareMulti.h"
#include "ui/main/frmNoFirmwareSingle.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

void ShowNoFirmwareNotice(QWidget* parent, MainWindowHooks& hooks, int idTag, int sensorsOnLine) {
    // Parented to the window so the dialog opens centred on it; on the heap because a button's
    // action (programming, a new search) may run window events while the notice unwinds.
    QPointer<QDialog> notice;
    // Zero or one sensor on line both take the single-sensor form; idTag is only passed to the
    // multi-sensor form.
    if (sensorsOnLine <= 1)
        notice = new frmNoFirmwareSingle(hooks, parent);
    else
        notice = new frmNoFirmwareMulti(hooks, idTag, parent);
    // The dialog is freed once it closes after exec; the QPointer then reads null rather than
    // pointing at a deleted widget.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->exec();
}

void CloseNoFirmwareNotices() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        // Only the two notice classes are rejected; reject closes them as their Close button
        // would, and hidden windows are skipped.
        if (auto* single = qobject_cast<frmNoFirmwareSingle*>(w))
            single->reject();
        else if (auto* multi = qobject_cast<frmNoFirmwareMulti*>(w))
            multi->reject();
    }
}

void LayOutNoFirmwareNotice(QDialog& dialog, QLabel* messageLabel, QPushButton* primary,
                            QPushButton* close) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->setSpacing(10);
    buttons->addWidget(primary);
    buttons->addWidget(close);

    auto* icon = new QLabel(&dialog);
    QStyle* style = dialog.style();
    // The icon takes the style's own message-box icon size, so it matches the platform's standard
    // message boxes.
    const int side = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    icon->setPixmap(
        style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &dialog).pixmap(side));
    icon->setAlignment(Qt::AlignTop);
    auto* message = new QHBoxLayout;
    message->addWidget(icon);
    message->addSpacing(12);
    message->addWidget(messageLabel, 1);

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addLayout(message);
    layout->addSpacing(18);
    layout->addLayout(buttons);
    dialog.setMinimumWidth(360);
}
