#pragma once

#include "core/StatusReport.h"
#include "gateway/GatewayStop.h"
#include "gateway/MessageSink.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class AppState;
class Sensor;

// What one bus of the gateway is and how it is read.
struct GatewayBusConfig {
    int port = 1; // in the port table
    QString name; // its topic level
    QString prefix = QStringLiteral("kesta");
    int intervalMs = 1000; // per sensor; each round starts this long after the previous one
    int searchStart = 1;
    int searchStop = 32;
    int distanceUnit = 1;
    bool fahrenheit = false;
    bool haDiscovery = false;
    QString haPrefix = QStringLiteral("homeassistant");
};

// One bus of the gateway, run on a thread of its own (it owns its link, its sensors and its
// waits, so buses never hold each other up): opens the port, searches it, then reads every
// sensor round robin and publishes each reading until stopped. A sensor that stops answering is
// published as lost and found again when it answers; a converter that goes away takes the bus
// offline until it is back, then the bus is searched again and comes back online.
//
// All of it is one bus job after another on one thread, so nothing else ever talks to this bus
// meanwhile; the waits between rounds and for a converter sleep on the stop flag.
class GatewayBus {
public:
    using Log = std::function<void(const QString&)>;

    GatewayBus(GatewayBusConfig config, MessageSink& sink, GatewayStop& stop, Log log);
    ~GatewayBus();

    // The thread's body: returns once a stop is requested (within one exchange).
    void Run();

    // Told how long each complete round of readings took (benches).
    void SetRoundObserver(std::function<void(std::chrono::nanoseconds)> observer) {
        m_roundObserver = std::move(observer);
    }
    const GatewayBusConfig& Config() const { return m_config; }

private:
    struct Polled {
        std::shared_ptr<Sensor> sensor;
        int serial = 0; // 0 until identified
        StatusFormat format;
        bool lost = false;
    };
    bool OpenPort(AppState& app);
    void Search(AppState& app);
    // Reads identity and output settings and publishes the info; link errors to the caller.
    void Identify(Polled& p);
    // Rounds until the converter is gone (returns) or a stop (throws GatewayStopped).
    void PollUntilGone(AppState& app);
    // False when the converter is gone.
    bool PollOne(AppState& app, Polled& p);
    void SetLost(Polled& p, bool lost);
    void Publish(const QString& topic, const QByteArray& payload, bool retain);
    QString SensorTopic(int serial, const QString& leaf) const;

    GatewayBusConfig m_config;
    MessageSink& m_sink;
    GatewayStop& m_stop;
    Log m_log;
    std::function<void(std::chrono::nanoseconds)> m_roundObserver;
    std::vector<Polled> m_sensors;
    // Every sensor this bus has published, by serial number, and whether it is lost now: a
    // sensor missing after a converter's return is published as lost.
    QMap<int, bool> m_known;
};
