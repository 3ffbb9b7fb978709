// Bus search against the wire-timed simulator. A full bus costs one status and one
// identification exchange per ID tag, so 64 frame spacings of 10 ms are its floor; an empty bus
// costs, per ID tag, two 66 ms response waits and the 10 ms pause between them.

#include "Benches.h"
#include "QuietSearchHost.h"

#include "core/AppState.h"
#include "core/BusSearch.h"
#include "sim/SimBus.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
constexpr int kPort = 2;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs one full-range search on a scenario; returns its wall time in ms, or < 0 on failure.
// *cpuMs: what the searching thread itself used meanwhile.
double TimeSearch(const QString& scenario, int* found, double* cpuMs) {
    kestasim::SimOptions options;
    options.scenario = scenario;
    options.fast = false;
    kestasim::SimBus bus(options);
    QString error;
    if (!bus.Start(&error)) {
        std::fprintf(stderr, "search: simulator did not start: %s\n", qPrintable(error));
        return -1;
    }
    qputenv(qPrintable(QStringLiteral("KESTA_PORT_%1").arg(kPort)), bus.DevicePath().toLocal8Bit());
    AppState app;
    QuietSearchHost host;
    SearchOptions o;
    o.port = kPort;
    try {
        app.Link().SetPortNumber(kPort);
        app.Link().OpenCommPort();
        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        SearchForSensors(app, host, o);
        *cpuMs = ThreadCpuMs() - cpuStart;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        *found = static_cast<int>(app.Found().size());
        return ms;
    } catch (const KestaError& e) {
        std::fprintf(stderr, "search: %s\n", e.what());
        return -1;
    }
}
} // namespace

bool Bench::Search() {
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.json"));
    QFile f(empty);
    if (!f.open(QIODevice::WriteOnly) || f.write(R"({"name": "empty", "sensors": []})") <= 0)
        return false;
    f.close();

    int found = 0;
    double cpuMs = 0;
    const double present = TimeSearch(QStringLiteral("full-bus"), &found, &cpuMs);
    if (present < 0 || found != 32) {
        std::fprintf(stderr, "search_32_present: found %d sensors\n", found);
        return false;
    }
    std::printf("search_32_present_ms: %.1f\n", present);
    std::printf("search_32_present_ratio_to_floor: %.3f\n", present / (64 * 10.0));

    const double none = TimeSearch(empty, &found, &cpuMs);
    if (none < 0 || found != 0)
        return false;
    std::printf("search_empty_ms: %.1f\n", none);
    // Almost all of it is 66 ms response waits, which must block, not spin.
    std::printf("search_empty_thread_cpu_percent: %.2f\n", 100.0 * cpuMs / none);
    std::printf("search_empty_ratio_to_floor: %.3f\n", none / (32 * (66 + 10 + 66.0)));
    return true;
}
