/*
 * Wraps one libmosquitto client whose network thread runs the three callbacks; these, Publish and
 * the queries all take m_mutex. Publish sends at once when connected and below kMostInFlight, and
 * otherwise parks the message in m_held keyed by topic. OnPublish and OnConnect drain m_held
 * through SendHeld as acknowledgements arrive or a connection returns. SetWill must precede
 * Connect, and messages published before Connect wait in m_held. Finish and the destructor stop
 * the network thread.
 */
#include "gateway/MqttPublisher.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr int kKeepAliveSeconds = 10;
// The pause between attempts to reach a broker that went away: 1 s, doubling up to 16 s.
constexpr unsigned kFirstRetrySeconds = 1;
constexpr unsigned kLongestRetrySeconds = 16;

void InitLibraryOnce() {
    static std::once_flag once;
    // call_once runs mosquitto_lib_init a single time, however many publishers are built and from
    // whatever threads.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString ReasonOf(int rc) {
    // MOSQ_ERR_ERRNO means the failure was a system error, so its text comes from errno rather
    // than from mosquitto_strerror.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}
} // namespace

MqttPublisher::MqttPublisher(const BrokerAddress& broker,
                             const std::optional<MqttCredentials>& credentials,
                             const QString& clientId, Log log)
    : m_broker(broker), m_log(std::move(log)) {
    InitLibraryOnce();
    // The publisher passes itself as the client's user data, so each static callback recovers it
    // from `self`. The true asks for a clean session.
    m_mosq = mosquitto_new(clientId.toUtf8().constData(), true, this);
    if (credentials)
        mosquitto_username_pw_set(m_mosq, credentials->username.toUtf8().constData(),
                                  credentials->password.toUtf8().constData());
    mosquitto_connect_callback_set(m_mosq, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttPublisher::OnPublish);
    // With exponential backoff on, the pause between retries runs 1, 2, 4, 8, 16, 16, ... seconds.
    mosquitto_reconnect_delay_set(m_mosq, kFirstRetrySeconds, kLongestRetrySeconds, true);
}

MqttPublisher::~MqttPublisher() {
    // The network thread is forced to stop before the client is destroyed, so no callback runs on
    // a publisher being torn down.
    if (m_loopRunning) {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, true);
    }
    mosquitto_destroy(m_mosq);
}

void MqttPublisher::SetWill(const QString& topic, const QByteArray& payload) {
    mosquitto_will_set(m_mosq, topic.toUtf8().constData(), static_cast<int>(payload.size()),
                       payload.constData(), 1, true);
}

QString MqttPublisher::Connect(int timeoutMs) {
    const QString where = m_broker.Text();
    const int rc = mosquitto_connect(m_mosq, m_broker.host.toUtf8().constData(), m_broker.port,
                                     kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS)
        return QStringLiteral("Cannot reach the MQTT broker at %1: %2").arg(where, ReasonOf(rc));
    if (mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS)
        return QStringLiteral("Cannot start the MQTT client's network thread");
    m_loopRunning = true;
    // OnConnect sets m_lastConnack on the network thread. Waiting for it to leave -1 ends the wait
    // on any answer, whether the broker accepted or refused.
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool answered = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [this] { return m_lastConnack >= 0; });
    const int connack = m_lastConnack;
    lock.unlock();
    if (answered && connack == 0)
        return QString();
    // Every failure after the loop has started stops it again, so a failed Connect leaves no
    // network thread and no retries running.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, true);
    m_loopRunning = false;
    // The seconds are integer-divided, so 2500 ms shows as 2 s.
    if (!answered)
        return QStringLiteral("No MQTT broker answered at %1 within %2 s")
            .arg(where)
            .arg(timeoutMs / 1000);
    return QStringLiteral("The MQTT broker at %1 refused the connection: %2")
        .arg(where, QString::fromUtf8(mosquitto_connack_string(connack)));
}

void MqttPublisher::OnConnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(p->m_mutex);
    p->m_lastConnack = rc;
    if (rc == 0) {
        // On a reconnection, each retained message whose topic is not already held is queued
        // again. A message already held for that topic is the newer one and stays.
        if (p->m_everConnected) {
            p->m_log(
                QStringLiteral("Connected to the MQTT broker at %1 again").arg(p->m_broker.Text()));
            for (auto it = p->m_retained.cbegin(); it != p->m_retained.cend(); ++it)
                if (!p->m_held.contains(it.key()))
                    p->m_held.insert(it.key(), it.value());
        }
        p->m_everConnected = true;
        p->m_connected = true;
        p->SendHeld();
    } else if (p->m_everConnected) {
        p->m_log(QStringLiteral("The MQTT broker at %1 refused the connection: %2; trying again")
                     .arg(p->m_broker.Text(), QString::fromUtf8(mosquitto_connack_string(rc))));
    }
    p->m_changed.notify_all();
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(p->m_mutex);
    // An rc of 0 is a disconnect this side asked for and is not logged. A drop is logged only
    // while a connection was up, so the failed retries that follow add nothing to the log.
    if (p->m_connected && rc != 0)
        p->m_log(QStringLiteral("Lost the MQTT broker at %1; reconnecting, the latest reading "
                                "of each sensor is kept meanwhile")
                     .arg(p->m_broker.Text()));
    p->m_connected = false;
    p->m_changed.notify_all();
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<MqttPublisher*>(self);
    std::lock_guard<std::mutex> lock(p->m_mutex);
    // Each acknowledgement frees one in-flight slot, so held messages move out one at a time as
    // the broker answers.
    p->m_inFlight.remove(mid);
    p->SendHeld();
    p->m_changed.notify_all();
}

bool MqttPublisher::SendNow(const QString& topic, const Message& m) {
    int mid = 0;
    const int rc =
        mosquitto_publish(m_mosq, &mid, topic.toUtf8().constData(),
                          static_cast<int>(m.payload.size()), m.payload.constData(), 1, m.retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    m_inFlight.insert(mid);
    return true;
}

void MqttPublisher::SendHeld() {
    // Held messages leave in QMap key order, which is topic order rather than publishing order. A
    // send that fails stays held for the next call.
    while (m_connected && !m_held.isEmpty() && m_inFlight.size() < kMostInFlight) {
        const auto first = m_held.begin();
        if (!SendNow(first.key(), first.value()))
            return;
        m_held.erase(first);
    }
}

void MqttPublisher::Publish(const QString& topic, const QByteArray& payload, bool retain) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Message m{payload, retain};
    // m_retained grows to at most kMostHeld topics. A topic already known is always updated, while
    // a new topic beyond the cap is not kept for resending after a reconnection.
    if (retain && (m_retained.size() < kMostHeld || m_retained.contains(topic)))
        m_retained.insert(topic, m);
    // A topic already held keeps its place in line but carries the newer message.
    if (!m_held.contains(topic) && m_connected && m_inFlight.size() < kMostInFlight &&
        SendNow(topic, m))
        return;
    // This point is reached only when the message could not go at once. The cap counts topics, not
    // messages, so a topic that is already held is replaced in place even when the map is full.
    if (m_held.size() >= kMostHeld && !m_held.contains(topic)) {
        // m_dropped only ever grows, so only the first drop in the publisher's life is logged.
        if (m_dropped++ == 0)
            m_log(QStringLiteral("Too many topics waiting for the MQTT broker; newer ones are "
                                 "dropped until it is back"));
        return;
    }
    m_held.insert(topic, m);
}

void MqttPublisher::Finish(const QString& topic, const QByteArray& payload, int timeoutMs) {
    Publish(topic, payload, true);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait ends early if the connection drops. delivered is true only when everything,
    // including the offline message just published, went out while still connected.
    const bool delivered = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return !m_connected || (m_inFlight.isEmpty() && m_held.isEmpty());
    }) && m_connected;
    lock.unlock();
    // If Connect never got the loop running, there is no thread to stop and no disconnect is sent.
    if (!m_loopRunning)
        return;
    mosquitto_disconnect(m_mosq);
    // A clean disconnect ends the network thread by itself; one still waiting to reconnect is
    // stopped where it waits.
    mosquitto_loop_stop(m_mosq, !delivered);
    m_loopRunning = false;
}

bool MqttPublisher::Connected() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

int MqttPublisher::Held() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_held.size());
}

int MqttPublisher::InFlight() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_inFlight.size());
}
