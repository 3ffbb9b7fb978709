#pragma once

#include <QDialog>

class MainWindowHooks;
class QLabel;
class QPushButton;

// Shown when the selected sensor has no firmware but others share the bus: the bootloader can
// only program a sensor that is alone on line, so the user is asked to remove the others first.
class frmNoFirmwareMulti : public QDialog {
    Q_OBJECT
public:
    frmNoFirmwareMulti(MainWindowHooks& hooks, int idTag, QWidget* parent = nullptr);

    static QString MessageText(int idTag);

    QLabel* lblMessage;
    QPushButton* cmdEstablishCommunication;
    QPushButton* btnClose;

private:
    MainWindowHooks& m_hooks;
};
