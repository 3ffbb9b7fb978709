/*
 * Runs each configured bus on a thread of its own, each with its own MQTT publisher, all sharing
 * one stop flag. The constructor builds a publisher per bus, with an "offline" last will, and the
 * bus on top of it. Connect connects the publishers, and Start runs each bus's Run on a new
 * thread. Stop signals every bus, joins the threads, then publishes "offline" for each bus within
 * one shared deadline.
 */
#include "gateway/Gateway.h"

#include "gateway/GatewayTopics.h"
#include "gateway/MqttPublisher.h"

#include <QCoreApplication>
#include <QThread>

struct Gateway::Bus {
    std::unique_ptr<MqttPublisher> publisher;
    std::unique_ptr<GatewayBus> bus;
    std::unique_ptr<QThread> thread;
};

Gateway::Gateway(BrokerAddress broker, std::optional<MqttCredentials> credentials,
                 QList<GatewayBusConfig> buses, GatewayBus::Log log)
    : m_broker(std::move(broker)), m_log(std::move(log)) {
    for (const GatewayBusConfig& config : buses) {
        auto b = std::make_unique<Bus>();
        // The process id keeps the client id apart from another gateway process's, and the bus
        // name keeps it apart from other buses with different names.
        const QString clientId =
            QStringLiteral("kesta-%1-%2").arg(config.name).arg(QCoreApplication::applicationPid());
        b->publisher = std::make_unique<MqttPublisher>(m_broker, credentials, clientId, m_log);
        b->publisher->SetWill(GatewayTopics::BusStatus(config.prefix, config.name),
                              GatewayTopics::kOffline);
        b->bus = std::make_unique<GatewayBus>(config, *b->publisher, m_stop, m_log);
        m_buses.push_back(std::move(b));
    }
}

Gateway::~Gateway() {
    Stop(0);
}

QString Gateway::Connect(int timeoutMs) {
    // Stops at the first publisher reporting a problem; the buses after it are left unconnected.
    for (auto& b : m_buses)
        if (const QString problem = b->publisher->Connect(timeoutMs); !problem.isEmpty())
            return problem;
    return QString();
}

void Gateway::Start() {
    for (auto& b : m_buses) {
        GatewayBus* bus = b->bus.get();
        b->thread.reset(QThread::create([bus] { bus->Run(); }));
        b->thread->start();
    }
}

void Gateway::Stop(int timeoutMs) {
    // One deadline covers all buses: each Finish gets whatever time remains, and never less than 0
    // ms.
    const auto deadline = GatewayStop::Clock::now() + std::chrono::milliseconds(timeoutMs);
    m_stop.Request();
    for (auto& b : m_buses)
        if (b->thread) {
            // Threads are joined before any publisher finishes, so no bus publishes after its
            // "offline". The wait has no timeout and depends on each bus noticing the stop within
            // one exchange.
            b->thread->wait();
            b->thread.reset();
        }
    for (auto& b : m_buses) {
        if (!b->publisher)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - GatewayStop::Clock::now());
        const GatewayBusConfig& c = b->bus->Config();
        b->publisher->Finish(GatewayTopics::BusStatus(c.prefix, c.name), GatewayTopics::kOffline,
                             std::max<int>(0, static_cast<int>(left.count())));
        // A reset publisher marks the bus as finished, so a later Stop, such as the destructor's,
        // skips it.
        b->publisher.reset();
    }
}

MqttPublisher& Gateway::Publisher(int bus) {
    return *m_buses.at(static_cast<size_t>(bus))->publisher;
}
