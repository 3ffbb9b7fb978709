#pragma once

#include <QThread>
#include <atomic>
#include <functional>

class QTcpServer;

// A tiny TCP relay of the test's own, between the program and a server, for faults the server
// does not make: a delay each way, a connection dropped, a server that stops accepting. It runs
// on a thread of its own, because the program's link blocks the test's thread while it waits.
class TcpBridge : public QThread {
    Q_OBJECT
public:
    TcpBridge(quint16 targetPort, int delayMsEachWay = 0);
    ~TcpBridge() override;

    // Listens on a free loopback port; returns it (0 when it could not listen).
    quint16 Start();
    QString Url(const QString& scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
    }
    // Cuts every connection under way (the program's end sees the server go).
    void Drop();
    // Refuses new connections (the listening port closed) or takes them again.
    void SetAccepting(bool on);
    // Cuts the connections once `bytes` have gone from the program to the server in all.
    void DropAfterBytes(qint64 bytes) { m_dropAfter = bytes; }
    qint64 BytesToServer() const { return m_toServer; }
    int Connections() const { return m_connections; }

protected:
    void run() override;

private:
    void InThread(std::function<void()> fn);
    void Listen();

    quint16 m_target;
    int m_delayMs;
    quint16 m_port = 0;
    std::atomic<QObject*> m_context{nullptr};
    QTcpServer* m_server = nullptr;
    std::atomic<qint64> m_toServer{0};
    std::atomic<qint64> m_dropAfter{-1};
    std::atomic<int> m_connections{0};
};
