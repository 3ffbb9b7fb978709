#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

struct mosquitto;

// A real Mosquitto broker on a free loopback port, configured in a folder of its own: anonymous
// clients, or only a user with a password.
class MqttBroker {
public:
    MqttBroker();
    ~MqttBroker();

    // Starts it (on the same port again after Stop) and returns once it accepts connections.
    bool Start(QString* error);
    // Only `user` with `password` may connect from the next Start on.
    bool RequirePassword(const QString& user, const QString& password, QString* error);
    void Stop();
    int Port() const { return m_port; }
    QString Url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_passwordFile;
};

// A subscriber to everything on the broker, keeping each message with the time it came.
class MqttWatcher {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
        std::chrono::steady_clock::time_point when;
    };

    explicit MqttWatcher(int port);
    ~MqttWatcher();
    // Connects and subscribes to "#"; true once the broker has confirmed the subscription.
    bool Connect();

    // Waits (at most timeoutMs) until `done` holds for the messages so far.
    bool WaitFor(const std::function<bool(const QList<Message>&)>& done, int timeoutMs = 20000);
    QList<Message> Messages() const;
    // Messages on a topic, in order.
    QList<Message> On(const QString& topic) const;

private:
    static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* m);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);

    int m_port;
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<Message> m_messages;
    bool m_subscribed = false;
};
