#pragma once

#include "gateway/BrokerAddress.h"
#include "gateway/GatewayBus.h"
#include "gateway/GatewayStop.h"
#include "gateway/MqttCredentials.h"

#include <QList>
#include <memory>
#include <optional>

class MqttPublisher;
class QThread;

// The headless gateway: every bus on a thread of its own, each with its own connection to the
// broker, so each bus has its own last will ("offline" on PREFIX/BUS/status).
class Gateway {
public:
    Gateway(BrokerAddress broker, std::optional<MqttCredentials> credentials,
            QList<GatewayBusConfig> buses, GatewayBus::Log log);
    ~Gateway();

    // Connects every bus's client; the first problem (unreachable broker, refused credentials,
    // no answer) for the user, or empty.
    QString Connect(int timeoutMs);
    void Start();
    // Every bus ends its exchange under way and publishes "offline"; returns within about
    // timeoutMs even when the broker does not answer.
    void Stop(int timeoutMs);

    MqttPublisher& Publisher(int bus);

private:
    struct Bus;
    BrokerAddress m_broker;
    GatewayStop m_stop;
    GatewayBus::Log m_log;
    std::vector<std::unique_ptr<Bus>> m_buses;
};
