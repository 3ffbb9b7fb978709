#pragma once

#include <QDialog>

class frmMain;

// The factory bench for one sensor at a time (the one the main window shows).
class frmFactory : public QDialog {
    Q_OBJECT
public:
    explicit frmFactory(frmMain& main);

private:
    frmMain& m_main;
};
