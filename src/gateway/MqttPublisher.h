#pragma once

#include "gateway/BrokerAddress.h"
#include "gateway/MessageSink.h"
#include "gateway/MqttCredentials.h"

#include <QMap>
#include <QSet>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

struct mosquitto;

// One connection to the broker (libmosquitto, its own network thread), with a last will.
//
// Messages go out at QoS 1. While the broker is away the connection is retried with a growing
// pause, and what cannot go out is held: only the latest message per topic, so an outage of any
// length holds at most one reading per sensor. While connected, at most kMostInFlight messages
// wait for the broker's acknowledgement; beyond that they are held the same way. Memory stays
// bounded however long the broker is gone or however slow it is. Retained messages (the bus
// status, the sensors' identities) are sent again after each reconnection.
class MqttPublisher : public MessageSink {
public:
    static constexpr int kMostInFlight = 64;
    static constexpr int kMostHeld = 4096;

    using Log = std::function<void(const QString&)>;

    MqttPublisher(const BrokerAddress& broker, const std::optional<MqttCredentials>& credentials,
                  const QString& clientId, Log log);
    ~MqttPublisher() override;
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // The broker publishes `payload` retained on `topic` when the connection dies unannounced.
    // Before Connect.
    void SetWill(const QString& topic, const QByteArray& payload);

    // Connects and waits for the broker's answer (at most timeoutMs). An empty result means
    // connected; otherwise what went wrong, for the user (a refused connection, a name that does
    // not resolve, credentials refused, no answer).
    QString Connect(int timeoutMs);

    void Publish(const QString& topic, const QByteArray& payload, bool retain) override;

    // Publishes a last retained message (the bus going offline), waits until the broker has
    // every message in flight or timeoutMs has passed, and disconnects cleanly, so the broker
    // does not send the will.
    void Finish(const QString& topic, const QByteArray& payload, int timeoutMs);

    bool Connected() const;
    // Messages held back now, and waiting for an acknowledgement: for tests of the bound.
    int Held() const;
    int InFlight() const;

private:
    struct Message {
        QByteArray payload;
        bool retain = false;
    };
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    // Hands held messages to the library while there is room; m_mutex held.
    void SendHeld();
    bool SendNow(const QString& topic, const Message& m); // m_mutex held

    BrokerAddress m_broker;
    Log m_log;
    mosquitto* m_mosq = nullptr;
    bool m_loopRunning = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_connected = false;
    bool m_everConnected = false;
    int m_lastConnack = -1; // the broker's answer to the latest connect, -1 before any
    QSet<int> m_inFlight;
    QMap<QString, Message> m_held;
    // The latest retained message of each topic: a broker that restarted without keeping them
    // gets them again on the next connection.
    QMap<QString, Message> m_retained;
    int m_dropped = 0;
};
