#pragma once

#include <QDialog>

class MainWindowHooks;
class QLabel;
class QPushButton;

// Shown when the one sensor on line answers only through its bootloader: offers to program it.
class frmNoFirmwareSingle : public QDialog {
    Q_OBJECT
public:
    explicit frmNoFirmwareSingle(MainWindowHooks& hooks, QWidget* parent = nullptr);

    QLabel* lblMessage;
    QPushButton* btnProgramFirmware;
    QPushButton* btnClose;

private:
    MainWindowHooks& m_hooks;
};
