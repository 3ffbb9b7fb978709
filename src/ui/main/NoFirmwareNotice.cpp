#include "ui/main/NoFirmwareNotice.h"

#include "ui/main/frmNoFirmwareMulti.h"
#include "ui/main/frmNoFirmwareSingle.h"

#include <QApplication>
#include <QPointer>

void ShowNoFirmwareNotice(QWidget* parent, MainWindowHooks& hooks, int idTag, int sensorsOnLine) {
    // Parented to the window so the dialog opens centred on it; on the heap because a button's
    // action (programming, a new search) may run window events while the notice unwinds.
    QPointer<QDialog> notice;
    if (sensorsOnLine <= 1)
        notice = new frmNoFirmwareSingle(hooks, parent);
    else
        notice = new frmNoFirmwareMulti(hooks, idTag, parent);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->exec();
}

void CloseNoFirmwareNotices() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* single = qobject_cast<frmNoFirmwareSingle*>(w))
            single->reject();
        else if (auto* multi = qobject_cast<frmNoFirmwareMulti*>(w))
            multi->reject();
    }
}
