#pragma once

#include <QMainWindow>

// The main window. Its full behaviour (search, live status, parameters) lands with the main-window
// work; for now it opens and closes cleanly.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
};
