// The gateway (kesta-cli serve) on the wire-timed simulator:
//  - gateway_round_32_ratio_to_floor: one round of readings of the 32 sensors of a full bus at
//    interval 0, against its floor of 32 exchanges 10 ms apart (median of 8 rounds; the bus is
//    read in this process, as the gateway's bus thread reads it, its messages counted only).
//  - gateway_cpu_percent: kesta-cli serve reading the 32 sensors every second and publishing to
//    a real Mosquitto broker, the share of one core it uses over 10 s (search excluded).

#include "Benches.h"
#include "DemoBus.h"

#include "gateway/GatewayBus.h"
#include "link/PortTable.h"
#include "sim/SimBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {
class CountingSink : public MessageSink {
public:
    void Publish(const QString&, const QByteArray&, bool) override { ++count; }
    std::atomic<int> count{0};
};

bool RoundRatio(kestasim::SimBus& sim, const QString& link) {
    GatewayBusConfig config;
    config.port = PortTable::NumberFor(link);
    config.name = QStringLiteral("bench");
    config.intervalMs = 0;
    CountingSink sink;
    GatewayStop stop;
    std::mutex mutex;
    std::vector<double> rounds;
    GatewayBus bus(config, sink, stop, [](const QString& line) {
        std::fprintf(stderr, "gateway: %s\n", qPrintable(line));
    });
    bus.SetRoundObserver([&](std::chrono::nanoseconds took) {
        std::lock_guard<std::mutex> lock(mutex);
        rounds.push_back(std::chrono::duration<double, std::milli>(took).count());
        // Frames are counted over the steady rounds only (the search's are not).
        if (rounds.size() == 1)
            sim.ResetCounters();
        if (rounds.size() >= 9)
            stop.Request();
    });
    std::unique_ptr<QThread> thread(QThread::create([&] { bus.Run(); }));
    thread->start();
    if (!thread->wait(120000)) {
        stop.Request();
        thread->wait();
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (rounds.size() < 9) {
        std::fprintf(stderr, "gateway: only %zu rounds\n", rounds.size());
        return false;
    }
    // The first round follows the search at once; the others are the steady state.
    std::vector<double> steady(rounds.begin() + 1, rounds.end());
    std::sort(steady.begin(), steady.end());
    const double median = steady[steady.size() / 2];
    std::printf("gateway_round_32_ms: %.1f\n", median);
    std::printf("gateway_round_32_frames: %.1f\n",
                sim.FramesReceived() / static_cast<double>(rounds.size() - 1));
    std::printf("gateway_round_32_ratio_to_floor: %.3f\n", median / (32 * 10.0));
    return true;
}

double ProcessCpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(stat.readAll());
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QStringList f = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    const double ticks = f.value(11).toDouble() + f.value(12).toDouble();
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool CpuPercent(const QString& link, const QString& folder) {
    const QString config = folder + QStringLiteral("/mosquitto.conf");
    QFile f(config);
    const int port = 20000 + static_cast<int>(getpid() % 20000);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n").arg(port).toUtf8());
    f.close();
    QProcess broker;
    broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config});
    if (!broker.waitForStarted()) {
        std::fprintf(stderr, "gateway: mosquitto does not start (package mosquitto)\n");
        return false;
    }
    QProcess gateway;
    QString said;
    for (int attempt = 0; attempt < 50 && gateway.state() == QProcess::NotRunning; ++attempt) {
        gateway.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kesta-cli"),
                      {QStringLiteral("serve"), QStringLiteral("--mqtt"),
                       QStringLiteral("mqtt://127.0.0.1:%1").arg(port), QStringLiteral("--device"),
                       link});
        // The broker may not listen yet: the gateway then ends at once, and is started again.
        if (gateway.waitForFinished(500))
            said = QString::fromUtf8(gateway.readAllStandardError());
    }
    QElapsedTimer wait;
    wait.start();
    while (!said.contains(QLatin1String("sensor(s) found")) && wait.elapsed() < 60000 &&
           gateway.state() == QProcess::Running) {
        gateway.waitForReadyRead(500);
        said += QString::fromUtf8(gateway.readAllStandardError());
    }
    bool ok = said.contains(QLatin1String("32 sensor(s) found"));
    if (ok) {
        const double cpuStart = ProcessCpuMs(gateway.processId());
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(10);
        const double cpu = ProcessCpuMs(gateway.processId()) - cpuStart;
        std::printf("gateway_cpu_percent: %.2f\n",
                    100.0 * cpu / static_cast<double>(wall.elapsed()));
    } else {
        std::fprintf(stderr, "gateway: kesta-cli serve did not find the bus: %s\n",
                     qPrintable(said));
    }
    gateway.terminate();
    gateway.waitForFinished();
    broker.terminate();
    broker.waitForFinished();
    return ok;
}
} // namespace

bool Bench::Gateway() {
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("bus"));
    auto bus = Bench::StartWireTimedBus("gateway", QStringLiteral("full-bus"), link);
    if (!bus)
        return false;
    const bool round = RoundRatio(*bus, link);
    return CpuPercent(link, folder.path()) && round;
}
