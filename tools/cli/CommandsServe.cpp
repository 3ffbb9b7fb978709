// serve: the headless gateway from the bus to an MQTT broker.
#include "CliCommands.h"
#include "CliSession.h"

#include "base/KestaError.h"
#include "core/UserSelections.h"
#include "gateway/Gateway.h"
#include "gateway/GatewayTopics.h"
#include "link/PortTable.h"
#include "link/SensorCommunication.h"

#include <QSet>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {
// How long the broker has to answer the first connection, and the share of the 2 s a stop
// may take that goes to delivering "offline".
constexpr int kConnectTimeoutMs = 10000;
// Passed to Gateway::Stop when a stop signal ends the wait.
constexpr int kStopTimeoutMs = 1500;

// SIGTERM and SIGINT write a byte here; the main thread sleeps reading it.
int g_signalPipe[2] = {-1, -1};

// Does nothing but write() one byte, a call that may be made from a signal handler. Its result is
// ignored.
extern "C" void OnServeStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

// Creates the pipe and installs the handlers; it does not wait. It must run before the read loop
// in Serve. sa_flags is left zero, so a blocking read can return EINTR, which Serve retries.
void WaitForStopSignal() {
    if (pipe2(g_signalPipe, O_CLOEXEC) != 0)
        throw CliFailure{kExitUsage, QStringLiteral("Cannot set up the stop signal")};
    struct sigaction action {};
    action.sa_handler = OnServeStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// A function-local static mutex serialises every log line across threads.
void Log(const QString& line) {
    // Bus threads and the broker's network threads all say things; one line at a time.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    Console::Err(line);
}

// The prefix defaults to "kesta". "site1/kesta" is accepted, while "/kesta", "a//b", "a/+" and an
// empty value are refused.
QString TopicPrefix(const Arguments& args) {
    const QString prefix = args.Value(QStringLiteral("topic")).value_or(QStringLiteral("kesta"));
    if (prefix.isEmpty() || prefix.startsWith(QLatin1Char('/')) ||
        prefix.endsWith(QLatin1Char('/')) || prefix.contains(QLatin1Char('+')) ||
        prefix.contains(QLatin1Char('#')) || prefix.contains(QLatin1String("//")))
        throw CliFailure{kExitUsage, QStringLiteral("--topic takes a topic prefix such as "
                                                    "\"kesta\" or \"site1/kesta\" (no wildcards, "
                                                    "no leading or trailing /), not \"%1\"")
                                         .arg(prefix)};
    return prefix;
}

// A credentials file, when given, must load, or the command stops with its problem text. Otherwise
// the environment is used, which may give no credentials.
std::optional<MqttCredentials> Credentials(const Arguments& args) {
    if (const std::optional<QString> file = args.Value(QStringLiteral("credentials"))) {
        QString problem;
        std::optional<MqttCredentials> c = MqttCredentials::FromFile(*file, &problem);
        if (!c)
            throw CliFailure{kExitUsage, problem};
        return c;
    }
    return MqttCredentials::FromEnvironment();
}

// The buses in the order named; the window's port when none is.
QList<GatewayBusConfig> Buses(const Arguments& args) {
    QList<GatewayBusConfig> buses;
    QSet<int> ports;
    QSet<QString> names;
    // A port named twice is an error. Equal default names get "-2", "-3" and so on, so two devices
    // with the same default name become NAME and NAME-2.
    auto add = [&](int port, const QString& device) {
        if (ports.contains(port))
            throw CliFailure{
                kExitUsage,
                QStringLiteral("Port %1 is named twice").arg(PortTable::Describe(port))};
        ports.insert(port);
        GatewayBusConfig c;
        c.port = port;
        c.name = GatewayTopics::DefaultBusName(device);
        for (int n = 2; names.contains(c.name); ++n)
            c.name = GatewayTopics::DefaultBusName(device) + QStringLiteral("-%1").arg(n);
        names.insert(c.name);
        buses.append(c);
    };
    // Walks the options in command-line order, so the bus order follows the order in which
    // --device and --port were given.
    for (const auto& [option, value] : args.ordered) {
        if (option == QLatin1String("device")) {
            add(CliSession::PortOfDevice(value), value);
        } else if (option == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port < 1 || port > 256)
                throw CliFailure{kExitUsage, QStringLiteral("--port takes a whole number from 1 "
                                                            "to 256, not \"%1\"")
                                                 .arg(value)};
            add(port, PortTable::DevicePath(port));
        }
    }
    // Falls back to the saved port. This relies on Serve loading Selections() before it calls
    // Buses.
    if (buses.isEmpty())
        add(Selections().CommPort, PortTable::DevicePath(Selections().CommPort));
    return buses;
}

// Opens and closes each port as every other command opens it, so a wrong one is said now,
// with the same words, instead of being waited for as a converter that went away.
void CheckPort(int port) {
    // A port with no device path fails at once with kExitPort, before any open is tried.
    if (PortTable::DevicePath(port).isEmpty())
        throw CliFailure{kExitPort, QStringLiteral("Cannot Open Comm Port %1: no device is known "
                                                   "as port %1 (see kesta-cli ports)")
                                        .arg(port)};
    SensorCommunication probe;
    probe.SetPortNumber(port);
    try {
        probe.OpenCommPort();
    } catch (const KestaError& e) {
        throw CliFailure{kExitPort, e.Description() + QStringLiteral(": ") + probe.OpenProblem()};
    }
    probe.CloseCommPort();
}
} // namespace

int CliCommands::Serve(const Arguments& args) {
    // Must come before Buses, whose fallback reads CommPort from these selections.
    Selections() = GetUserSelections();
    const std::optional<QString> url = args.Value(QStringLiteral("mqtt"));
    if (!url)
        throw CliFailure{kExitUsage, QStringLiteral("serve needs the broker: --mqtt "
                                                    "mqtt://HOST:PORT")};
    QString problem;
    const std::optional<BrokerAddress> broker = BrokerAddress::Parse(*url, &problem);
    if (!broker)
        throw CliFailure{kExitUsage, problem};
    const QString prefix = TopicPrefix(args);
    // The interval is in milliseconds, 0 to 86 400 000, with 1000 when --interval is absent.
    const int interval =
        args.Number(QStringLiteral("interval"), 0, 24 * 3600 * 1000).value_or(1000);
    const int distanceUnit = CliSession::DistanceUnitOf(args);
    const bool fahrenheit = CliSession::FahrenheitOf(args);
    const std::optional<MqttCredentials> credentials = Credentials(args);
    QList<GatewayBusConfig> buses = Buses(args);
    // Every port is opened and closed once before the broker is contacted, so a bad port stops
    // serve before any connection.
    for (GatewayBusConfig& c : buses) {
        CheckPort(c.port);
        c.prefix = prefix;
        c.intervalMs = interval;
        c.distanceUnit = distanceUnit;
        c.fahrenheit = fahrenheit;
        c.haDiscovery = args.Flag(QStringLiteral("ha-discovery"));
    }

    // Installed before Connect: a Ctrl-C during the connection wait is kept as a byte in the pipe
    // and ends the loop right after Start.
    WaitForStopSignal();
    Gateway gateway(*broker, credentials, buses, Log);
    // An empty string from Connect means success; any text fails the command with kExitPort.
    if (const QString failure = gateway.Connect(kConnectTimeoutMs); !failure.isEmpty())
        throw CliFailure{kExitPort, failure};
    gateway.Start();
    QStringList names;
    for (const GatewayBusConfig& c : buses)
        names << QStringLiteral("%1 (port %2)").arg(c.name, PortTable::Describe(c.port));
    Log(QStringLiteral("Publishing to mqtt://%1 under %2/: %3")
            .arg(broker->Text(), prefix, names.join(QStringLiteral(", "))));

    char byte = 0;
    // Blocks until the handler writes a byte. A read interrupted by a signal is retried; any other
    // result leaves the loop.
    while (read(g_signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    Log(QStringLiteral("Stopping: every bus is published offline"));
    // Gives the gateway kStopTimeoutMs to shut down.
    gateway.Stop(kStopTimeoutMs);
    return kExitOk;
}
