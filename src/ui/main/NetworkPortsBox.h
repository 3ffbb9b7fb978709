#pragma once

#include <QGroupBox>

class MainWindowHooks;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The port dialog's network entries: a bus behind a serial device server or ser2net under a port
// number, next to the local devices. Add or edit (number, host, TCP port, raw or RFC 2217, extra
// response allowance), remove, and measure the connect time to offer an allowance.
class NetworkPortsBox : public QGroupBox {
    Q_OBJECT
public:
    NetworkPortsBox(MainWindowHooks& hooks, QWidget* parent = nullptr);

    QTableWidget* grdNetworkPorts;
    QLineEdit* txtNetPortNumber;
    QLineEdit* txtNetHost;
    QLineEdit* txtNetTcpPort;
    QComboBox* cboNetMode;
    QLineEdit* txtNetAllowance;
    QPushButton* cmdNetSave;
    QPushButton* cmdNetRemove;
    QPushButton* cmdNetMeasure;
    QLabel* lblNetStatus;

signals:
    // A row was picked or saved: the dialog's number box takes it.
    void portChosen(int number);

private:
    void Fill();
    void ShowRow(int row);
    void Save();
    void Remove();
    void Measure();
    void Status(const QString& text, bool bad);

    MainWindowHooks& m_hooks;
};
