// kesta-sim: the simulated sensor bus as a program. Everything real lives in the library (the
// links too, since they follow a converter that is unplugged and plugged in again); this file
// parses the command line and feeds control lines in from stdin and the control socket until
// SIGINT or SIGTERM.

#include "BusState.h"
#include "Faults.h"
#include "Scenario.h"
#include "SimBus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Socket pair created in main: the signal handler writes to [1] and a notifier in the event loop
// watches [0].
int g_signalFds[2] = {-1, -1};

// Writing one byte is all a handler may safely do here; the event loop does the quitting. The
// write's result is deliberately ignored.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalFds[1], &c, 1);
}

// Flushes after each line so a script reading through a pipe sees the device paths as soon as they
// are printed.
void Print(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString HelpText() {
    return QStringLiteral(
               "A simulated RS-485 bus of up to 32 ultrasonic distance sensors (and the CE "
               "test's\ndata-acquisition instrument) on pseudo-terminals. Open the printed "
               "device (or the\n--link) at 19200,n,8,1 like a serial port.\n\n"
               "Built-in scenarios (--scenario NAME), or a JSON file (see "
               "tools/sim/README.md):\n%1\n\n%2\n\n"
               "Instrument (--instrument-link): commands float, stop, slist POS xHHHH, srate "
               "N and\nstart, each ended by a carriage return; after start it streams records "
               "of \"sc\" and a\n7-character reading in volts per listed channel. Channel n "
               "reads the analog output\nof the sensor with ID tag n + 1 (current outputs "
               "across 500 ohm).\n\n"
               "Wire timing: each byte takes 10/19200 s, a sensor answers 2 ms (--turnaround) "
               "after a\ncomplete frame; --fast answers at once.")
        .arg(kestasim::BuiltInScenarioHelp(), kestasim::ControlHelp());
}

// QLocalServer and QLocalSocket put a name without a leading "/" under the temporary folder, so
// "sub/ctl" would mean /tmp/sub/ctl. A name with a "/" is a path the user typed relative to where
// they stand; a plain name keeps Qt's meaning. Server and client both go through here.
QString ControlSocketName(const QString& value) {
    // "ctl" stays a Qt name under the temporary folder, while "sub/ctl" becomes an absolute path
    // under the current directory.
    if (!value.contains(QLatin1Char('/')))
        return value;
    return QFileInfo(value).absoluteFilePath();
}

// Client side of the control socket, so a second terminal can steer a running simulator.
int SendControlLine(const QString& path, const QString& line) {
    QLocalSocket socket;
    socket.connectToServer(path);
    // If no simulator answers within two seconds, the client gives up with exit status 1.
    if (!socket.waitForConnected(2000)) {
        Print(QStringLiteral("kesta-sim: cannot reach %1: %2").arg(path, socket.errorString()));
        return 1;
    }
    socket.write((line + QLatin1Char('\n')).toUtf8());
    QByteArray reply;
    // Replies end with a newline; a multi-line reply arrives in one piece, so wait for quiet.
    while (socket.waitForReadyRead(reply.endsWith('\n') ? 100 : 2000))
        reply += socket.readAll();
    std::fputs(reply.constData(), stdout);
    // The exit status is 1 only when the simulator's reply begins with "error:".
    return reply.startsWith("error:") ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kesta-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(HelpText());
    parser.addHelpOption();
    const QCommandLineOption scenario(
        QStringLiteral("scenario"),
        QStringLiteral("Built-in scenario or JSON file (default demo)."),
        QStringLiteral("NAME|FILE.json"), QStringLiteral("demo"));
    const QCommandLineOption bundle(
        QStringLiteral("bundle"),
        QStringLiteral("Replay the bus of a support bundle (kesta-cli bundle, Help > Save Support "
                       "Bundle) instead of a scenario."),
        QStringLiteral("FILE.tar.gz"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Make PATH a symbolic link to the bus device."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption instrumentLink(
        QStringLiteral("instrument-link"),
        QStringLiteral("Also simulate the instrument; make PATH a link to its device."),
        QStringLiteral("PATH"));
    const QCommandLineOption fast(QStringLiteral("fast"),
                                  QStringLiteral("No wire timing: answers come at once."));
    const QCommandLineOption control(
        QStringLiteral("control"),
        QStringLiteral("Accept control lines on a local socket at PATH."), QStringLiteral("PATH"));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Write every frame in and out, time-stamped, to FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption turnaround(
        QStringLiteral("turnaround"),
        QStringLiteral("Sensor answer delay after a frame (default 2)."), QStringLiteral("MS"),
        QStringLiteral("2"));
    const QCommandLineOption singleWire(
        QStringLiteral("single-wire"),
        QStringLiteral("Single-wire wiring: the bus returns every byte sent."));
    const QCommandLineOption send(QStringLiteral("send"),
                                  QStringLiteral("Client mode: send LINE to the running simulator "
                                                 "at --control PATH, print the reply, exit."),
                                  QStringLiteral("LINE"));
    parser.addOptions({scenario, bundle, link, instrumentLink, fast, control, trace, turnaround,
                       singleWire, send});
    parser.process(app);

    // Client mode returns before any bus is built, so --send never starts a second simulator.
    // Usage errors exit with 2, runtime failures with 1.
    if (parser.isSet(send)) {
        if (!parser.isSet(control)) {
            Print(
                QStringLiteral("kesta-sim: --send needs --control PATH of the running simulator"));
            return 2;
        }
        return SendControlLine(ControlSocketName(parser.value(control)), parser.value(send));
    }

    kestasim::SimOptions options;
    options.scenario = parser.value(scenario);
    options.bundle = parser.value(bundle);
    options.fast = parser.isSet(fast);
    // Naming an instrument link alone is what turns the instrument simulation on.
    options.instrument = parser.isSet(instrumentLink);
    options.link = parser.value(link);
    options.instrumentLink = parser.value(instrumentLink);
    options.traceFile = parser.value(trace);
    options.singleWire = parser.isSet(singleWire);
    bool ok = false;
    options.turnaroundMs = parser.value(turnaround).toDouble(&ok);
    if (!ok || options.turnaroundMs < 0 || options.turnaroundMs > 1000) {
        Print(QStringLiteral("kesta-sim: --turnaround takes milliseconds, 0..1000"));
        return 2;
    }

    kestasim::SimBus bus(options);
    QString error;
    // On failure, Start leaves the reason in error, and the program exits with status 1 before
    // printing any path.
    if (!bus.Start(&error)) {
        Print(QStringLiteral("kesta-sim: ") + error);
        return 1;
    }
    // These labelled lines report the chosen scenario and the device paths to open.
    Print(QStringLiteral("scenario: ") + bus.ScenarioName());
    Print(QStringLiteral("bus: ") + bus.DevicePath());
    if (options.instrument)
        Print(QStringLiteral("instrument: ") + bus.InstrumentDevicePath());
    if (!options.link.isEmpty())
        Print(QStringLiteral("link: %1 -> %2").arg(options.link, bus.DevicePath()));
    if (!options.instrumentLink.isEmpty())
        Print(QStringLiteral("instrument link: %1 -> %2")
                  .arg(options.instrumentLink, bus.InstrumentDevicePath()));

    // SIGINT and SIGTERM end the event loop through a socket pair, so cleanup runs normally.
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds);
    // The read end becomes readable once a signal has written to it. app.quit then ends exec, so
    // bus.Stop still runs.
    QSocketNotifier signalNotifier(g_signalFds[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] { app.quit(); });
    // Zero-initialised: no flags and an empty mask.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Started in the background of a terminal, reading stdin must not stop the process.
    std::signal(SIGTTIN, SIG_IGN);

    // Shared by stdin and the control socket. quit and exit never reach the bus. app.quit only
    // takes effect after the current handler returns, so the "bye" reply is still printed or sent.
    auto runLine = [&](const QString& line) -> QString {
        const QString trimmed = line.trimmed();
        if (trimmed == QLatin1String("quit") || trimmed == QLatin1String("exit")) {
            app.quit();
            return QStringLiteral("bye");
        }
        return bus.Control(trimmed);
    };

    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray stdinBuffer;
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char buf[1024];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) { // end of input (or a terminal we may not read): keep serving the bus
            stdinNotifier.setEnabled(false);
            return;
        }
        // Keeps a partial line across reads: "li" followed by "st\n" runs the single line "list".
        stdinBuffer.append(buf, n);
        int nl;
        while ((nl = stdinBuffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(stdinBuffer.left(nl));
            stdinBuffer.remove(0, nl + 1);
            const QString reply = runLine(line);
            // Empty replies are dropped on stdin only; the socket path always sends a newline.
            if (!reply.isEmpty())
                Print(reply);
        }
    });

    QLocalServer server;
    if (parser.isSet(control)) {
        const QString name = ControlSocketName(parser.value(control));
        // Removes a socket file left by an earlier run that did not close it, so listen can bind
        // the name again. A failure to listen is reported, but the bus keeps serving stdin.
        QLocalServer::removeServer(name);
        if (!server.listen(name))
            Print(QStringLiteral("kesta-sim: cannot listen on %1: %2")
                      .arg(name, server.errorString()));
        else
            Print(QStringLiteral("control: ") + server.fullServerName());
    }
    QObject::connect(&server, &QLocalServer::newConnection, &app, [&] {
        while (QLocalSocket* client = server.nextPendingConnection()) {
            // Each client object lives until its connection drops; the socket is its own parent
            // context.
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [&, client] {
                // Only complete lines are run; a partial line waits in the socket's buffer for the
                // next readyRead.
                while (client->canReadLine()) {
                    const QString reply = runLine(QString::fromUtf8(client->readLine()));
                    // Every reply ends with a newline, even an empty one. SendControlLine's
                    // shorter quiet wait depends on this.
                    client->write((reply + QLatin1Char('\n')).toUtf8());
                }
            });
        }
    });

    const int rc = app.exec();
    // Reached after a signal and after quit/exit alike.
    bus.Stop(); // removes the links too
    if (server.isListening())
        server.close();
    return rc;
}
