/*
 * Runs a Mosquitto broker as a child process on a loopback port for tests, and provides a
 * libmosquitto client that records every message it receives. MqttBroker picks its port once, at
 * construction. RequirePassword optionally writes a password file. Start writes a config into the
 * temporary folder, launches mosquitto and polls the port until it accepts connections or the
 * process exits. Stop and the destructor end the process. MqttWatcher runs the library's network
 * loop on its own thread; its callbacks update shared state under one mutex and notify a condition
 * variable, which Connect and WaitFor wait on.
 */
#include "MqttBroker.h"

#include <QFile>
#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Binding to port 0 lets the kernel choose a port, and getsockname reads the chosen number back
// before the socket is closed.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// True only when a TCP connect to that loopback port succeeds; the probe socket is closed at once
// either way.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}
} // namespace

// The port is fixed here, so every later Start listens on the same number.
MqttBroker::MqttBroker() : m_port(FreeLoopbackPort()) {
    mosquitto_lib_init();
}

MqttBroker::~MqttBroker() {
    Stop();
}

// The flag -c creates a new file holding just this user, and -b takes the password from the
// command line. m_passwordFile is set even when the tool fails, so the next Start still writes a
// config that disables anonymous access. The folder gets execute-only rights for others and the
// file gets read rights, so a user other than the owner can open the file by its path without
// listing the folder.
bool MqttBroker::RequirePassword(const QString& user, const QString& password, QString* error) {
    m_passwordFile = m_dir.filePath(QStringLiteral("passwords"));
    const int rc = QProcess::execute(
        QStringLiteral("mosquitto_passwd"),
        {QStringLiteral("-b"), QStringLiteral("-c"), m_passwordFile, user, password});
    if (rc != 0)
        *error = QStringLiteral("mosquitto_passwd failed (%1)").arg(rc);
    // Started as root, the broker reads it as its own user after dropping privileges.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ExeOther);
    QFile::setPermissions(m_passwordFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther);
    return rc == 0;
}

// The config is rewritten on every call, so a RequirePassword made between Stop and Start takes
// effect.
bool MqttBroker::Start(QString* error) {
    const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + config;
        return false;
    }
    QByteArray text = QStringLiteral("listener %1 127.0.0.1\n").arg(m_port).toUtf8();
    if (m_passwordFile.isEmpty())
        text += "allow_anonymous true\n";
    else
        text += "allow_anonymous false\npassword_file " + m_passwordFile.toUtf8() + "\n";
    f.write(text);
    f.close();
    // Merging the channels lets the final readAll return everything the broker printed, including
    // why it stopped.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config});
    // This wait covers only the launch of the process, not the moment the broker begins listening.
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("mosquitto does not start: ") + m_process.errorString();
        return false;
    }
    // Until it listens (or gives up, saying why).
    for (int i = 0; i < 1000; ++i) {
        // Each round probes the port and then waits at most 10 ms for the process to exit. This
        // bounds the total wait to roughly 10 s of waiting plus the probe time, and an exit ends
        // the loop early with the broker's output as the error.
        if (Accepts(m_port))
            return true;
        if (m_process.waitForFinished(10))
            break;
    }
    *error = QStringLiteral("mosquitto does not listen on %1: %2")
                 .arg(m_port)
                 .arg(QString::fromUtf8(m_process.readAll()));
    return false;
}

// Returns at once when nothing runs, so calling Stop twice, or destroying a broker that never
// started, is harmless. A terminate that gets no exit within 10 s is followed by a kill.
void MqttBroker::Stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

MqttWatcher::MqttWatcher(int port) : m_port(port) {
    mosquitto_lib_init();
    // Passing this as the user data is how the static callbacks find the watcher; true asks for a
    // clean session.
    m_mosq = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(m_mosq, &MqttWatcher::OnMessage);
    mosquitto_subscribe_callback_set(m_mosq, &MqttWatcher::OnSubscribe);
}

// The disconnect lets the loop thread end, the forced loop_stop joins that thread, and only after
// that is the handle destroyed.
MqttWatcher::~MqttWatcher() {
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

bool MqttWatcher::Connect() {
    if (mosquitto_connect(m_mosq, "127.0.0.1", m_port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    // The subscription to every topic at QoS 1 is queued before the loop starts. The loop thread
    // sends it, and the broker's acknowledgement reaches OnSubscribe.
    mosquitto_subscribe(m_mosq, nullptr, "#", 1);
    mosquitto_loop_start(m_mosq);
    std::unique_lock<std::mutex> lock(m_mutex);
    // False when no acknowledgement arrives within 10 s.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_subscribed; });
}

// Runs on the loop thread; setting the flag under the mutex makes Connect's predicate see it.
void MqttWatcher::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* w = static_cast<MqttWatcher*>(self);
    std::lock_guard<std::mutex> lock(w->m_mutex);
    w->m_subscribed = true;
    w->m_changed.notify_all();
}

void MqttWatcher::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* w = static_cast<MqttWatcher*>(self);
    std::lock_guard<std::mutex> lock(w->m_mutex);
    // The topic and payload are copied into Qt types, and the receive time is stamped on the loop
    // thread.
    w->m_messages.append({QString::fromUtf8(m->topic),
                          QByteArray(static_cast<const char*>(m->payload), m->payloadlen),
                          m->retain, std::chrono::steady_clock::now()});
    w->m_changed.notify_all();
}

bool MqttWatcher::WaitFor(const std::function<bool(const QList<Message>&)>& done, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs with m_mutex held, once at the start and after each notify. So done must
    // not call Messages or On, which lock the same mutex. At the time-out, the result is done's
    // last value.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(m_messages); });
}

QList<MqttWatcher::Message> MqttWatcher::Messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so callers may read it while messages keep arriving.
    return m_messages;
}

QList<MqttWatcher::Message> MqttWatcher::On(const QString& topic) const {
    QList<Message> out;
    // Filters a snapshot by exact topic match and keeps arrival order.
    for (const Message& m : Messages())
        if (m.topic == topic)
            out.append(m);
    return out;
}
