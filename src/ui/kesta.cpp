#include "ui/main/frmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kesta"));
    QApplication::setApplicationName(QStringLiteral("Kesta"));
    frmMain w;
    w.show();
    return QApplication::exec();
}
