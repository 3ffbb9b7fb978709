// kesta-cli serve against a real Mosquitto broker and simulated buses.
#include "MqttBroker.h"

#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "gateway/GatewayTopics.h"
#include "support/TestEnvironment.h"

#include "SimBus.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

namespace {
using Messages = QList<MqttWatcher::Message>;

QJsonObject Json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

QString Program() {
    return QStringLiteral(KESTA_BIN_DIR "/kesta-cli");
}

class GatewayTest : public ::testing::Test {
public:
    void SetUp() override {
        TestEnvironment::ClearSettings();
        Options() = RunOptions{};
        Selections() = UserSelections{};
        QString error;
        ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    }
    void TearDown() override {
        for (auto& g : gateways)
            if (g->state() != QProcess::NotRunning) {
                g->kill();
                g->waitForFinished();
            }
        buses.clear();
    }

    // A simulated bus behind a link that follows its device through unplugging.
    kestasim::SimBus& StartBus(const QString& scenario = QStringLiteral("demo")) {
        kestasim::SimOptions o;
        o.scenario = scenario;
        o.fast = true;
        o.link = TestEnvironment::Root() + QStringLiteral("/bus%1").arg(buses.size() + 1);
        buses.push_back(std::make_unique<kestasim::SimBus>(o));
        QString error;
        EXPECT_TRUE(buses.back()->Start(&error)) << error.toStdString();
        links << o.link;
        return *buses.back();
    }
    QString BusName(int bus = 0) const { return GatewayTopics::DefaultBusName(links.at(bus)); }
    QString BusStatus(int bus = 0) const {
        return QStringLiteral("%1/%2/status").arg(prefix, BusName(bus));
    }
    QString SensorTopic(int serial, const QString& leaf, int bus = 0) const {
        return QStringLiteral("%1/%2/%3/%4").arg(prefix, BusName(bus)).arg(serial).arg(leaf);
    }

    QProcess& StartGateway(QStringList extra = {}, const QString& url = QString()) {
        QStringList args = {QStringLiteral("serve"), QStringLiteral("--mqtt"),
                            url.isEmpty() ? broker.Url() : url, QStringLiteral("--interval"),
                            QStringLiteral("100")};
        for (const QString& link : links)
            args << QStringLiteral("--device") << link;
        gateways.push_back(std::make_unique<QProcess>());
        QProcess& p = *gateways.back();
        p.start(Program(), args + extra);
        EXPECT_TRUE(p.waitForStarted());
        return p;
    }
    // Everything the gateway said on stderr so far, waiting (at most timeoutMs) for `text`.
    QString WaitForSaid(QProcess& p, const QString& text, int timeoutMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (!said[&p].contains(text) && t.elapsed() < timeoutMs &&
               p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(100);
            said[&p] += QString::fromUtf8(p.readAllStandardError());
        }
        said[&p] += QString::fromUtf8(p.readAllStandardError());
        return said[&p];
    }

    std::unique_ptr<MqttWatcher> Watch() {
        auto w = std::make_unique<MqttWatcher>(broker.Port());
        EXPECT_TRUE(w->Connect());
        return w;
    }
    // The serial numbers of the sensors the info messages name, by ID tag.
    static QMap<int, int> SerialsById(const Messages& messages) {
        QMap<int, int> serials;
        for (const auto& m : messages)
            if (m.topic.endsWith(QLatin1String("/info"))) {
                const QJsonObject o = Json(m.payload);
                serials.insert(o.value(QStringLiteral("id")).toInt(),
                               o.value(QStringLiteral("serialNumber")).toInt());
            }
        return serials;
    }
    static bool Has(const Messages& ms, const QString& topic, const QByteArray& payload = {}) {
        return std::any_of(ms.begin(), ms.end(), [&](const MqttWatcher::Message& m) {
            return m.topic == topic && (payload.isEmpty() || m.payload == payload);
        });
    }
    static Messages OnTopic(const Messages& ms, const QString& topic) {
        Messages out;
        for (const auto& m : ms)
            if (m.topic == topic)
                out.append(m);
        return out;
    }
    static int Count(const Messages& ms, const QString& topic) {
        return static_cast<int>(
            std::count_if(ms.begin(), ms.end(), [&](const auto& m) { return m.topic == topic; }));
    }

    QString prefix = QStringLiteral("kesta");
    QHash<QProcess*, QString> said; // each gateway's stderr so far
    MqttBroker broker;
    std::vector<std::unique_ptr<kestasim::SimBus>> buses;
    QStringList links;
    std::vector<std::unique_ptr<QProcess>> gateways;
};

// The fields, names and units of each published reading are those kesta-cli status --json prints
// for the same sensor; the identities and the bus status are retained, so a subscriber that comes
// later has them at once.
TEST_F(GatewayTest, ReadingsOfThreeSensorsCarryStatusJsonFieldsAndUnits) {
    StartBus();
    QMap<int, QJsonObject> status;
    for (int id = 1; id <= 3; ++id) {
        QProcess p;
        p.start(Program(), {QStringLiteral("status"), QStringLiteral("--device"), links.at(0),
                            QStringLiteral("--id"), QString::number(id), QStringLiteral("--json")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        status.insert(id, Json(p.readAllStandardOutput().trimmed()));
    }
    auto watcher = Watch();
    StartGateway();
    QMap<int, int> serials;
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        serials = SerialsById(ms);
        if (serials.size() < 3)
            return false;
        for (int serial : serials)
            if (Count(ms, SensorTopic(serial, QStringLiteral("reading"))) < 2)
                return false;
        return true;
    })) << WaitForSaid(*gateways.back(), QStringLiteral("-")).toStdString();
    EXPECT_EQ(serials.keys(), (QList<int>{1, 2, 3}));
    for (int id = 1; id <= 3; ++id) {
        const QJsonObject expected = status.value(id);
        for (const auto& m :
             watcher->On(SensorTopic(serials.value(id), QStringLiteral("reading")))) {
            const QJsonObject reading = Json(m.payload);
            SCOPED_TRACE(m.payload.toStdString());
            EXPECT_FALSE(m.retained);
            EXPECT_EQ(reading.keys(), expected.keys());
            EXPECT_EQ(reading.value(QStringLiteral("id")).toInt(), id);
            for (const char* unit : {"distanceUnit", "temperatureUnit", "outputUnit"})
                EXPECT_EQ(reading.value(QLatin1String(unit)), expected.value(QLatin1String(unit)));
            EXPECT_NEAR(reading.value(QStringLiteral("distance")).toDouble(),
                        expected.value(QStringLiteral("distance")).toDouble(), 0.5);
            EXPECT_TRUE(QDateTime::fromString(reading.value(QStringLiteral("time")).toString(),
                                              Qt::ISODateWithMs)
                            .isValid());
        }
    }
    EXPECT_EQ(status.value(2).value(QStringLiteral("outputUnit")).toString(), QStringLiteral("mA"));

    auto later = Watch();
    ASSERT_TRUE(later->WaitFor([&](const Messages& ms) {
        return SerialsById(ms).size() == 3 && Has(ms, BusStatus(), "online");
    }));
    for (const auto& m : later->Messages())
        if (m.topic.endsWith(QLatin1String("/info")) || m.topic.endsWith(QLatin1String("/status")))
            EXPECT_TRUE(m.retained) << m.topic.toStdString();
    const QJsonObject info =
        Json(later->On(SensorTopic(serials.value(1), QStringLiteral("info"))).value(0).payload);
    for (const char* key : {"model", "firmware", "partNumber", "description", "id", "serialNumber"})
        EXPECT_TRUE(info.contains(QLatin1String(key))) << key;
    EXPECT_EQ(info.value(QStringLiteral("model")).toString(), QStringLiteral("X-510/150"));
    EXPECT_EQ(later->On(SensorTopic(serials.value(1), QStringLiteral("status"))).value(0).payload,
              "online");
}

// Several buses, each searched and read on its own, under names of their own and the prefix
// asked for; with Home Assistant's discovery, each sensor's values are announced there.
TEST_F(GatewayTest, TwoBusesPublishUnderTheirOwnNamesAndAnnounceThemselves) {
    StartBus();
    StartBus();
    auto watcher = Watch();
    prefix = QStringLiteral("site9/kesta");
    StartGateway({QStringLiteral("--topic"), prefix, QStringLiteral("--ha-discovery")});
    ASSERT_NE(BusName(0), BusName(1));
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        int readings[2] = {0, 0};
        for (const auto& m : ms)
            for (int bus = 0; bus < 2; ++bus)
                if (m.topic.startsWith(QStringLiteral("%1/%2/").arg(prefix, BusName(bus))) &&
                    m.topic.endsWith(QLatin1String("/reading")))
                    ++readings[bus];
        return Has(ms, BusStatus(0), "online") && Has(ms, BusStatus(1), "online") &&
               readings[0] >= 6 && readings[1] >= 6;
    })) << WaitForSaid(*gateways.back(), QStringLiteral("-")).toStdString();
    const Messages ms = watcher->Messages();
    const int serial = SerialsById(ms).value(2);
    const QString config = QStringLiteral("homeassistant/sensor/kesta_%1_%2/output/config")
                               .arg(BusName(1))
                               .arg(serial);
    const Messages configs = OnTopic(ms, config);
    ASSERT_EQ(configs.size(), 1) << config.toStdString();
    const QJsonObject o = Json(configs.first().payload);
    EXPECT_EQ(o.value(QStringLiteral("state_topic")).toString(),
              SensorTopic(serial, QStringLiteral("reading"), 1));
    EXPECT_EQ(o.value(QStringLiteral("availability_topic")).toString(), BusStatus(1));
    EXPECT_EQ(o.value(QStringLiteral("unit_of_measurement")).toString(), QStringLiteral("mA"));
    EXPECT_EQ(o.value(QStringLiteral("value_template")).toString(),
              QStringLiteral("{{ value_json.output }}"));
}

// The broker tells everyone the bus is offline when the gateway dies without a word.
TEST_F(GatewayTest, KilledGatewayLeavesItsLastWill) {
    StartBus();
    auto watcher = Watch();
    QProcess& gateway = StartGateway();
    ASSERT_TRUE(
        watcher->WaitFor([&](const Messages& ms) { return Has(ms, BusStatus(), "online"); }));
    ::kill(static_cast<pid_t>(gateway.processId()), SIGKILL);
    gateway.waitForFinished();
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        const Messages statuses = OnTopic(ms, BusStatus());
        return statuses.size() >= 2 && statuses.last().payload == "offline";
    }));
    auto later = Watch();
    ASSERT_TRUE(later->WaitFor([&](const Messages& ms) { return Has(ms, BusStatus()); }));
    EXPECT_EQ(later->On(BusStatus()).value(0).payload, "offline");
    EXPECT_TRUE(later->On(BusStatus()).value(0).retained);
}

// SIGTERM ends the gateway within 2 s with the bus published offline: while it reads its sensors
// and in the middle of its search (the demo bus's search asks 29 empty ID tags, seconds long).
TEST_F(GatewayTest, SigtermPublishesOfflineAndEndsWithinTwoSeconds) {
    for (const bool midSearch : {false, true}) {
        SCOPED_TRACE(midSearch ? "during the search" : "while reading");
        TearDown();
        links.clear();
        StartBus();
        auto watcher = Watch();
        QProcess& gateway = StartGateway();
        if (midSearch)
            WaitForSaid(gateway, QStringLiteral("Publishing to"));
        else
            ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
                return std::any_of(ms.begin(), ms.end(), [](const auto& m) {
                    return m.topic.endsWith(QLatin1String("/reading"));
                });
            }));
        QElapsedTimer t;
        t.start();
        gateway.terminate();
        ASSERT_TRUE(gateway.waitForFinished(10000));
        EXPECT_LT(t.elapsed(), 2000);
        EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(gateway.exitCode(), 0);
        EXPECT_EQ(midSearch, !Has(watcher->Messages(), BusStatus(), "online"));
        // Published by the gateway itself before it left, so it is there at once.
        ASSERT_TRUE(watcher->WaitFor(
            [&](const Messages& ms) { return Has(ms, BusStatus(), "offline"); }, 2000));
    }
}

// A broker that is not there, or that refuses the credentials, ends the gateway at the start
// with a clear message and exit code 3; the right credentials (from the environment) are let in,
// and the password never shows.
TEST_F(GatewayTest, WrongBrokerOrRefusedCredentialsExitThree) {
    StartBus();
    QString error;
    broker.Stop();
    ASSERT_TRUE(
        broker.RequirePassword(QStringLiteral("plant"), QStringLiteral("s3cret-pw"), &error))
        << error.toStdString();
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    const QString credentials = TestEnvironment::Root() + QStringLiteral("/mqtt-credentials");
    auto writeCredentials = [&](const QByteArray& text, QFileDevice::Permissions perms) {
        QFile f(credentials);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        f.setPermissions(perms);
    };
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    struct Case {
        const char* what;
        QString url;
        QByteArray file; // empty: no --credentials
        QFileDevice::Permissions perms;
        int code;
        const char* said;
    };
    const QList<Case> cases = {
        {"nothing listens",
         QStringLiteral("mqtt://127.0.0.1:1"),
         {},
         ownerOnly,
         3,
         "Cannot reach the MQTT broker at 127.0.0.1:1"},
        {"no credentials", broker.Url(), {}, ownerOnly, 3, "refused the connection"},
        {"wrong password", broker.Url(), "username=plant\npassword=wrong\n", ownerOnly, 3,
         "refused the connection"},
        {"file others can read", broker.Url(), "username=plant\npassword=s3cret-pw\n",
         ownerOnly | QFileDevice::ReadOther, 2, "can be read by other users"},
        {"not a URL", QStringLiteral("tcp://127.0.0.1:1883"), {}, ownerOnly, 2, "--mqtt takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList extra;
        if (!c.file.isEmpty()) {
            writeCredentials(c.file, c.perms);
            extra << QStringLiteral("--credentials") << credentials;
        }
        QProcess& p = StartGateway(extra, c.url);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString err = WaitForSaid(p, QStringLiteral("-"));
        EXPECT_EQ(p.exitCode(), c.code) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.said))) << err.toStdString();
        EXPECT_FALSE(err.contains(QLatin1String("s3cret-pw")));
    }

    auto watcher = std::make_unique<MqttWatcher>(broker.Port());
    QProcess gateway;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTA_MQTT_USERNAME"), QStringLiteral("plant"));
    env.insert(QStringLiteral("KESTA_MQTT_PASSWORD"), QStringLiteral("s3cret-pw"));
    gateway.setProcessEnvironment(env);
    gateway.start(Program(), {QStringLiteral("serve"), QStringLiteral("--mqtt"), broker.Url(),
                              QStringLiteral("--device"), links.at(0)});
    const QString text = WaitForSaid(gateway, QStringLiteral("sensor(s) found"));
    EXPECT_TRUE(text.contains(QLatin1String("3 sensor(s) found"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("s3cret-pw")));
    gateway.terminate();
    ASSERT_TRUE(gateway.waitForFinished(10000));
    EXPECT_EQ(gateway.exitCode(), 0) << WaitForSaid(gateway, QStringLiteral("-")).toStdString();
}

// The broker stops and starts again: the gateway keeps reading meanwhile, reconnects by itself
// and publishes again, bringing back its retained status; of the readings taken while the broker
// was away it keeps only the latest of each sensor, not a backlog.
TEST_F(GatewayTest, BrokerRestartReconnectsWithoutABacklog) {
    kestasim::SimBus& bus = StartBus();
    auto watcher = Watch();
    QProcess& gateway = StartGateway();
    QMap<int, int> serials;
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        serials = SerialsById(ms);
        return serials.size() == 3 && Count(ms, SensorTopic(serials.value(3), "reading")) >= 1;
    }));
    watcher.reset();
    broker.Stop();
    const QDateTime stopped = QDateTime::currentDateTime();
    WaitForSaid(gateway, QStringLiteral("Lost the MQTT broker"));
    // Thirty rounds of three readings at least, read while nobody could take them.
    bus.ResetCounters();
    QElapsedTimer t;
    t.start();
    while (bus.FramesReceived(3) < 90 && t.elapsed() < 30000)
        QThread::msleep(50);
    ASSERT_GE(bus.FramesReceived(3), 90);
    QString error;
    const QDateTime restarted = QDateTime::currentDateTime();
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    watcher = Watch();
    ASSERT_TRUE(watcher->WaitFor(
        [&](const Messages& ms) {
            for (int serial : serials)
                if (Count(ms, SensorTopic(serial, "reading")) < 3)
                    return false;
            return Has(ms, BusStatus(), "online");
        },
        60000))
        << WaitForSaid(gateway, QStringLiteral("-")).toStdString();
    EXPECT_TRUE(WaitForSaid(gateway, QStringLiteral("again"))
                    .contains(QLatin1String("Connected to the MQTT broker")));
    for (int serial : serials) {
        int backlog = 0;
        for (const auto& m : watcher->On(SensorTopic(serial, "reading"))) {
            const QDateTime taken = QDateTime::fromString(
                Json(m.payload).value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            if (taken > stopped.addMSecs(500) && taken < restarted)
                ++backlog;
        }
        EXPECT_LE(backlog, 1) << "serial " << serial;
    }
}

// A converter unplugged takes the bus offline; plugged back in, the bus is searched again and
// comes back online with its readings. A sensor that stops answering is lost, then found again.
TEST_F(GatewayTest, ConverterUnpluggedAndBackAndASensorLostAndFound) {
    kestasim::SimBus& bus = StartBus();
    auto watcher = Watch();
    QProcess& gateway = StartGateway();
    QMap<int, int> serials;
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        serials = SerialsById(ms);
        return serials.size() == 3 && Count(ms, SensorTopic(serials.value(2), "reading")) >= 1;
    }));
    const QString reading2 = SensorTopic(serials.value(2), "reading");
    const QString status2 = SensorTopic(serials.value(2), "status");

    bus.Control(QStringLiteral("unplug 2"));
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) { return Has(ms, status2, "lost"); }));
    const int readingsWhileLost = Count(watcher->Messages(), reading2);
    bus.Control(QStringLiteral("plug 2"));
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        return OnTopic(ms, status2).last().payload == "online" &&
               Count(ms, reading2) > readingsWhileLost;
    })) << WaitForSaid(gateway, QStringLiteral("-")).toStdString();

    bus.Control(QStringLiteral("link unplug"));
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        return Has(ms, BusStatus(), "offline");
    })) << WaitForSaid(gateway, QStringLiteral("-")).toStdString();
    const int readingsWhileGone = static_cast<int>(watcher->Messages().size());
    bus.Control(QStringLiteral("link plug"));
    ASSERT_TRUE(watcher->WaitFor([&](const Messages& ms) {
        const Messages statuses = OnTopic(ms, BusStatus());
        if (statuses.isEmpty() || statuses.last().payload != "online")
            return false;
        int after = 0;
        for (qsizetype i = readingsWhileGone; i < ms.size(); ++i)
            after += ms.at(i).topic.endsWith(QLatin1String("/reading"));
        return after >= 6;
    })) << WaitForSaid(gateway, QStringLiteral("-")).toStdString();
    EXPECT_TRUE(WaitForSaid(gateway, QStringLiteral("is back"))
                    .contains(QLatin1String("is back; searching")));
    EXPECT_EQ(gateway.state(), QProcess::Running);
}
} // namespace
