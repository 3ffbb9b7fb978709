/*
 * The thread runs an event loop around a QObject context created in run, and the server and every
 * socket are parented to it, so they all live on that thread. Calls from the test's thread go
 * through InThread, which queues a lambda to the context and blocks until it has run. Start waits
 * for the context and then listens. Each accepted client gets an upstream socket to the target
 * port, and bytes are relayed each way, optionally after a delay, with program-to-server bytes
 * counted toward the drop threshold.
 */
#include "support/TcpBridge.h"

#include <QEventLoop>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

TcpBridge::TcpBridge(quint16 targetPort, int delayMsEachWay)
    : m_target(targetPort), m_delayMs(delayMsEachWay) {}

TcpBridge::~TcpBridge() {
    if (isRunning()) {
        // Sockets and server go on their own thread, before its loop ends.
        InThread([this] { qDeleteAll(m_context.load()->children()); });
        quit();
        wait();
    }
}

// Capturing by reference is sound because the caller blocks until the lambda finishes. It must not
// be called from the bridge thread itself: the semaphore would block the loop that has to run the
// lambda.
void TcpBridge::InThread(std::function<void()> fn) {
    QSemaphore done;
    QMetaObject::invokeMethod(
        m_context.load(),
        [&] {
            fn();
            done.release();
        },
        Qt::QueuedConnection);
    done.acquire();
}

quint16 TcpBridge::Start() {
    start();
    // Spins until run has published the context; before that, invokeMethod would have no receiver.
    while (!m_context)
        QThread::msleep(1);
    InThread([this] { Listen(); });
    // Stays 0 when listening failed.
    return m_port;
}

void TcpBridge::run() {
    QObject context;
    m_context = &context;
    exec();
}

void TcpBridge::Listen() {
    m_server = new QTcpServer(m_context.load());
    // On the first call m_port is 0, so the system picks a port; SetAccepting later listens again
    // on that same port.
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return;
    m_port = m_server->serverPort();
    QObject::connect(m_server, &QTcpServer::newConnection, m_context.load(), [this] {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            client->setParent(m_context.load());
            ++m_connections;
            // The upstream socket is a child of the client, so deleting the client also deletes
            // its upstream.
            auto* server = new QTcpSocket(client);
            server->connectToHost(QHostAddress::LocalHost, m_target);
            QPointer<QTcpSocket> c(client);
            QPointer<QTcpSocket> s(server);
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // Each chunk goes on after the delay; chunks keep their order.
            auto relay = [this](QPointer<QTcpSocket> to, const QByteArray& bytes) {
                if (m_delayMs == 0) {
                    if (to)
                        to->write(bytes);
                    return;
                }
                // The QPointer is checked when the timer fires, because the socket may have been
                // deleted during the delay.
                QTimer::singleShot(m_delayMs, m_context.load(), [to, bytes] {
                    if (to)
                        to->write(bytes);
                });
            };
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, c, s, relay] {
                const QByteArray bytes = c->readAll();
                m_toServer += bytes.size();
                relay(s, bytes);
                // The threshold fires once and only aborts the client whose read crossed it, after
                // that chunk was already relayed: with DropAfterBytes(10) and chunks of 6 and 6,
                // the cut comes at 12.
                if (m_dropAfter >= 0 && m_toServer >= m_dropAfter) {
                    m_dropAfter = -1;
                    c->abort();
                    c->deleteLater();
                }
            });
            QObject::connect(server, &QTcpSocket::readyRead, server,
                             [c, s, relay] { relay(c, s->readAll()); });
            // When the server goes away, the client side is closed gracefully rather than aborted.
            QObject::connect(server, &QTcpSocket::disconnected, client, [c] {
                if (c)
                    c->disconnectFromHost();
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, [c] { c->deleteLater(); });
        }
    });
}

void TcpBridge::Drop() {
    InThread([this] {
        // Only the clients are direct children of the context; their upstream sockets are children
        // of the clients.
        for (QTcpSocket* client :
             m_context.load()->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
            client->abort();
    });
}

void TcpBridge::SetAccepting(bool on) {
    InThread([this, on] {
        if (!on) {
            // Closing stops new connections only; connections already accepted keep relaying.
            m_server->close();
            return;
        }
        m_server->listen(QHostAddress::LocalHost, m_port);
    });
}
