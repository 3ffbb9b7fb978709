/*
 * Builds a bare main window: the program's title, one centred label as its only content, 640 by
 * 400 pixels.
 */
#include "ui/main/frmMain.h"

#include "core/DisplayTables.h"

#include <QLabel>

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(DisplayTables::kWindowTitle);
    auto* label = new QLabel(DisplayTables::kFamilyLabel, this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(640, 400);
}
