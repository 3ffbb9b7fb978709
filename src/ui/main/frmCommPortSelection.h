#pragma once

#include <QDialog>

class MainWindowHooks;
class NetworkPortsBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Settings > Communication Port: the number of the port the sensor bus is on. OK opens the port
// and requests a new search; a port that cannot be opened is reported and the dialog stays.
class frmCommPortSelection : public QDialog {
    Q_OBJECT
public:
    explicit frmCommPortSelection(MainWindowHooks& hooks, QWidget* parent = nullptr);

    // What OK does, also run by the guided port discovery with the port it found: stops the
    // status poll, opens the box's port and on success closes the dialog and arms a new search.
    // On failure says so and returns false.
    bool ApplyPortNumber();

    QLineEdit* txtCommPortNumber;
    QLabel* lblCurrentPort;
    // Which device the typed number means (port numbers are device paths off Windows).
    QLabel* lblPortDevice;
    // Buses behind the network, kept under port numbers next to the local devices.
    NetworkPortsBox* fraNetworkPorts;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void ShowDevice();

    MainWindowHooks& m_hooks;
};
