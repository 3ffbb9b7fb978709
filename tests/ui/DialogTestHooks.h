#pragma once

#include "link/SerialPort.h"
#include "ui/main/MainWindowHooks.h"

#include <QApplication>
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

// Stands in for the main window: opens real ports through the port table, and plays a search
// that takes `searchMs` and finds `sensorsFoundBySearch` sensors.
class DialogTestHooks : public QObject, public MainWindowHooks {
public:
    bool OpenCommPort(int port) override {
        opened.append(port);
        commPort = port; // stored before the open, as the main window does
        m_port = CreateSystemSerialPort();
        QString error;
        return m_port->Open(port, &error);
    }
    int CommPort() const override { return commPort; }
    void ArmStartUpTimer(const QString& monitorLogLine) override {
        armed.append(monitorLogLine);
        pending = true;
        QTimer::singleShot(searchMs, this, [this] {
            pending = false;
            sensorsOnLine = sensorsFoundBySearch;
        });
    }
    void StopStatusTimer() override { ++statusStops; }
    void ResumeStatusPoll() override { ++statusResumes; }
    bool SearchPending() const override { return pending; }
    int SensorsOnLine() const override { return sensorsOnLine; }
    void EstablishComm() override {
        ++establishCalls;
        modalWhenCalled = QApplication::activeModalWidget() != nullptr;
    }
    void ProgramFirmware() override {
        ++programCalls;
        modalWhenCalled = QApplication::activeModalWidget() != nullptr;
    }
    // Nothing else uses the bus in these tests: jobs run at once.
    void RunBusJob(QObject*, const QString& name, std::function<void()> job) override {
        jobs.append(name);
        job();
    }
    void WhenBusFree(QObject*, const QString&, std::function<void()> fn) override { fn(); }

    int commPort = 1;
    int sensorsOnLine = 0;
    int sensorsFoundBySearch = 0;
    int searchMs = 150;
    bool pending = false;
    QList<int> opened;
    QStringList armed;
    QStringList jobs;
    int statusStops = 0;
    int statusResumes = 0;
    int establishCalls = 0;
    int programCalls = 0;
    bool modalWhenCalled = false;

private:
    std::unique_ptr<SerialPort> m_port;
};

// Makes port `number` mean `path` for the lifetime of the guard, then restores what it meant.
class ScopedPortEnv {
public:
    ScopedPortEnv(int number, const QString& path)
        : m_name(QByteArray("KESTA_PORT_") + QByteArray::number(number)),
          m_had(qEnvironmentVariableIsSet(m_name.constData())),
          m_previous(qgetenv(m_name.constData())) {
        qputenv(m_name.constData(), path.toLocal8Bit());
    }
    ~ScopedPortEnv() {
        if (m_had)
            qputenv(m_name.constData(), m_previous);
        else
            qunsetenv(m_name.constData());
    }
    ScopedPortEnv(const ScopedPortEnv&) = delete;
    ScopedPortEnv& operator=(const ScopedPortEnv&) = delete;

private:
    QByteArray m_name;
    bool m_had;
    QByteArray m_previous;
};

// Every port number 1..256 means a device that is not there, so a test sees only the ports it
// plugs in, whatever serial devices the machine has (and no test waits on the system's list).
class NoPortsPluggedIn {
public:
    NoPortsPluggedIn() {
        for (int n = 1; n <= 256; ++n)
            m_ports.push_back(std::make_unique<ScopedPortEnv>(
                n, QStringLiteral("/nonexistent/kesta-test-port-%1").arg(n)));
    }

private:
    std::vector<std::unique_ptr<ScopedPortEnv>> m_ports;
};
