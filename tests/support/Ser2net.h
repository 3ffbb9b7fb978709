#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A real ser2net in front of a device (the simulator's pseudo-terminal): a raw TCP accepter and
// a Telnet RFC 2217 accepter on free loopback ports, from a configuration of its own in a
// temporary folder. Started and stopped by the test.
class Ser2net {
public:
    ~Ser2net();
    // False with a reason when ser2net is missing or does not listen within 10 s.
    bool Start(const QString& device, QString* error);
    void Stop();
    quint16 RawPort() const { return m_rawPort; }
    quint16 TelnetPort() const { return m_telnetPort; }
    QString RawUrl() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_rawPort); }
    QString TelnetUrl() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_telnetPort); }

    // Waits (5 s at most) until ser2net holds the device no more. ser2net lets go of the device
    // some time after its client has gone and refuses a connection that comes meanwhile ("Port's
    // device already in use"), so a test that connects again right away waits for this first.
    bool WaitDeviceFree() const;

    // A loopback port that nothing listens on at the moment of asking.
    static quint16 FreePort();
    // True when something listens on the loopback port (without connecting to it).
    static bool Listens(quint16 port);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_rawPort = 0;
    quint16 m_telnetPort = 0;
    QString m_device;
};
