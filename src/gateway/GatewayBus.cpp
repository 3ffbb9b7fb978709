/*
 * Runs one gateway bus in a loop: open the converter's port, search it, publish the bus as online,
 * and poll every sensor in rounds, publishing each reading. When the converter goes, the loop
 * closes the port, publishes offline and waits to reopen. Each sensor is identified once, which
 * publishes its info, its online status and, optionally, Home Assistant configs. m_known keeps
 * every published serial with its lost flag, so a sensor missing after a new search is reported
 * lost once. A stop is checked between exchanges and during sleeps, and the GatewayStopped
 * exception carries it out to Run.
 */
#include "gateway/GatewayBus.h"

#include "base/KestaError.h"
#include "core/AppState.h"
#include "core/BusSearch.h"
#include "gateway/GatewayTopics.h"
#include "link/LinkErrors.h"
#include "link/PortTable.h"
#include "sensor/OndoModule.h"

#include <QJsonDocument>

namespace {
using Clock = GatewayStop::Clock;
// How often a bus whose converter is gone looks for it again.
constexpr auto kConverterLook = std::chrono::seconds(1);

// The search's own lines are for a window; the gateway keeps only what needs a person.
class QuietSearchHost : public SearchHost {
public:
    explicit QuietSearchHost(const GatewayBus::Log& log) : m_log(log) {}
    int Message(const QString& text) override {
        // Only search messages starting with "Non-" reach the log; every prompt is answered with
        // 0.
        if (text.startsWith(QLatin1String("Non-")))
            m_log(text);
        return 0;
    }
    void AppendToMessage(int, const QString&) override {}
    void ClearSensorList() override {}
    void FillSensorList(const QList<int>&, int) override {}
    void HideEstablishComm() override {}
    void ProcessEvents() override {}

private:
    // Holds a reference, so the log must outlive the host; here the host lives only for one Search
    // call.
    const GatewayBus::Log& m_log;
};

QByteArray Compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
} // namespace

GatewayBus::GatewayBus(GatewayBusConfig config, MessageSink& sink, GatewayStop& stop, Log log)
    : m_config(std::move(config)), m_sink(sink), m_stop(stop), m_log(std::move(log)) {}

GatewayBus::~GatewayBus() = default;

void GatewayBus::Publish(const QString& topic, const QByteArray& payload, bool retain) {
    m_sink.Publish(topic, payload, retain);
}

QString GatewayBus::SensorTopic(int serial, const QString& leaf) const {
    return GatewayTopics::OfSensor(m_config.prefix, m_config.name, serial, leaf);
}

void GatewayBus::Run() {
    // Created here, so the port and its waits belong to this thread.
    AppState app;
    SensorCommunication& link = app.Link();
    link.SetPortNumber(m_config.port);
    // The link calls this between exchanges, so a stop throws out of any search or read straight
    // to the catch in Run.
    link.SetBetweenExchanges([this] {
        if (m_stop.Requested())
            throw GatewayStopped{};
    });
    const QString status = GatewayTopics::BusStatus(m_config.prefix, m_config.name);
    // Keeps the "waiting" line to one per outage: it is set on the first failed open or after a
    // converter loss, and cleared once the port opens.
    bool waitingSaid = false;
    try {
        while (!m_stop.Requested()) {
            if (!OpenPort(app)) {
                if (!waitingSaid)
                    m_log(QStringLiteral("Bus %1: waiting for the converter of port %2")
                              .arg(m_config.name)
                              .arg(m_config.port));
                waitingSaid = true;
                // A true return from SleepUntil leaves the loop, just as a stop request does.
                if (m_stop.SleepUntil(Clock::now() + kConverterLook))
                    break;
                continue;
            }
            if (waitingSaid)
                m_log(QStringLiteral("Bus %1: port %2 is back; searching")
                          .arg(m_config.name)
                          .arg(m_config.port));
            waitingSaid = false;
            Search(app);
            // The bus goes online only after the search has identified and published its sensors.
            Publish(status, GatewayTopics::kOnline, true);
            PollUntilGone(app);
            // The port is closed and the sensors released so that the next open starts with a
            // fresh search. m_known is kept, so that search can mark missing sensors lost.
            link.CloseCommPort();
            app.ReleaseSensors();
            m_sensors.clear();
            Publish(status, GatewayTopics::kOffline, true);
            m_log(QStringLiteral("Bus %1: the converter of port %2 is gone; waiting for it to "
                                 "come back")
                      .arg(m_config.name)
                      .arg(m_config.port));
            waitingSaid = true;
        }
    } catch (const GatewayStopped&) {
    }
    // Reached on every exit, including a stop thrown from inside a search or poll.
    link.CloseCommPort();
}

bool GatewayBus::OpenPort(AppState& app) {
    // A converter missing from the port table is not tried at all; an open that throws also counts
    // as not open.
    if (!PortTable::DevicePresent(m_config.port))
        return false;
    try {
        app.Link().OpenCommPort();
        return true;
    } catch (const KestaError&) {
        return false;
    }
}

void GatewayBus::Search(AppState& app) {
    SearchOptions o;
    o.start = m_config.searchStart;
    o.stop = m_config.searchStop;
    o.port = m_config.port;
    o.lastDisplayedIDTag = o.start;
    QuietSearchHost host(m_log);
    SearchForSensors(app, host, o);
    m_sensors.clear();
    QStringList tags;
    for (int id : app.Found()) {
        std::shared_ptr<Sensor> sensor = app.SensorRef(id);
        // Bootloader-only sensors stay out of m_sensors, so they are never polled or published.
        if (sensor->BootloaderOnly()) {
            m_log(QStringLiteral("Bus %1: the sensor with ID Tag %2 has no firmware (bootloader "
                                 "only) and is not read")
                      .arg(m_config.name)
                      .arg(id));
            continue;
        }
        Polled p;
        p.sensor = sensor;
        // A failed identify leaves serial at 0, and PollOne then retries Identify on every round.
        try {
            Identify(p);
        } catch (const KestaError&) {
            // Identified on a later round, once it answers.
        }
        m_sensors.push_back(p);
        tags << QString::number(id);
    }
    m_log(QStringLiteral("Bus %1: %2 sensor(s) found%3")
              .arg(m_config.name)
              .arg(m_sensors.size())
              .arg(tags.isEmpty()
                       ? QString()
                       : QStringLiteral(" (ID tags %1)").arg(tags.join(QStringLiteral(", ")))));
    // A sensor published before that did not answer the search is lost.
    for (auto it = m_known.begin(); it != m_known.end(); ++it) {
        // Only serials not already marked lost are published. For example, serial 24003, known as
        // answering and absent from this search, is published lost once; a later search without it
        // sends nothing.
        const bool found = std::any_of(m_sensors.begin(), m_sensors.end(),
                                       [&](const Polled& p) { return p.serial == it.key(); });
        if (!found && !it.value()) {
            it.value() = true;
            Publish(SensorTopic(it.key(), QStringLiteral("status")), GatewayTopics::kLost, true);
        }
    }
}

void GatewayBus::Identify(Polled& p) {
    Sensor& s = *p.sensor;
    const QJsonObject info = GatewayTopics::InfoJson(s);
    const SensorDependentValues record =
        OndoModule::SetSensorDependentValues(s.SensorCode(), s.FWVersion(), s.PlusEnabled());
    p.format = ReadStatusFormat(s, record, m_config.distanceUnit, m_config.fahrenheit);
    p.serial = s.SerNum();
    p.lost = false;
    // Recorded as known and not lost, so a later search that misses this sensor reports it.
    m_known.insert(p.serial, false);
    // Info and status are retained, so a late subscriber still gets them; readings are published
    // unretained.
    Publish(SensorTopic(p.serial, QStringLiteral("info")), Compact(info), true);
    Publish(SensorTopic(p.serial, QStringLiteral("status")), GatewayTopics::kOnline, true);
    if (m_config.haDiscovery)
        for (const GatewayTopics::Message& m : GatewayTopics::HomeAssistantConfigs(
                 m_config.haPrefix, m_config.prefix, m_config.name, p.serial, info, p.format))
            Publish(m.topic, m.payload, true);
}

void GatewayBus::PollUntilGone(AppState& app) {
    // Rounds are spaced start to start. With 1000 ms and a 300 ms round, the next round begins 700
    // ms after this one ends; a 1200 ms round is followed at once.
    const auto interval = std::chrono::milliseconds(m_config.intervalMs);
    auto roundStart = Clock::now();
    for (;;) {
        for (Polled& p : m_sensors)
            if (!PollOne(app, p))
                return;
        // With no sensor to read, only the device itself tells that the converter went.
        if (m_sensors.empty() && !PortTable::DevicePresent(m_config.port))
            return;
        const auto now = Clock::now();
        // The time is measured from the round's scheduled start and excludes the sleep that
        // follows.
        if (m_roundObserver)
            m_roundObserver(now - roundStart);
        // Never faster than the bus allows: a round that took longer than the interval is
        // followed at once by the next.
        roundStart = std::max(roundStart + interval, now);
        // A stop during the sleep throws like one during an exchange, so both reach Run's catch.
        if (m_stop.SleepUntil(roundStart))
            throw GatewayStopped{};
    }
}

bool GatewayBus::PollOne(AppState& app, Polled& p) {
    try {
        // A sensor whose identify failed during the search is identified here; a link error in
        // that step marks it lost like any read error.
        if (p.serial == 0)
            Identify(p);
        const StatusLine line = MakeStatusLine(p.sensor->IDTag(), ReadStatus(*p.sensor), p.format);
        Publish(SensorTopic(p.serial, QStringLiteral("reading")),
                Compact(StatusJson(line, p.format)), false);
        SetLost(p, false);
        return true;
    } catch (const KestaError& e) {
        // The error is put down to the converter when the port cannot be opened or its device is
        // no longer listed; otherwise only this sensor is marked lost and the round goes on.
        if (e.Number() == LinkErrors::errCannotOpenCommPort ||
            !PortTable::DevicePresent(app.Link().PortNumber()))
            return false;
        SetLost(p, true);
        return true;
    }
}

void GatewayBus::SetLost(Polled& p, bool lost) {
    // Acts only on a change, so a sensor that stays silent is published and logged as lost once. A
    // sensor with serial 0 has no topic and is skipped.
    if (p.lost == lost || p.serial == 0)
        return;
    p.lost = lost;
    // Keeps m_known in step with the sensor, so the next search does not publish a sensor that is
    // already lost a second time.
    m_known.insert(p.serial, lost);
    Publish(SensorTopic(p.serial, QStringLiteral("status")),
            lost ? GatewayTopics::kLost : GatewayTopics::kOnline, true);
    m_log(lost ? QStringLiteral("Bus %1: the sensor with ID Tag %2 (serial %3) stopped answering")
                     .arg(m_config.name)
                     .arg(p.sensor->IDTag())
                     .arg(p.serial)
               : QStringLiteral("Bus %1: the sensor with ID Tag %2 (serial %3) answers again")
                     .arg(m_config.name)
                     .arg(p.sensor->IDTag())
                     .arg(p.serial));
}
