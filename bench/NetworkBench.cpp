// The same jobs on the same wire-timed simulator, straight on its pseudo-terminal and through a
// real ser2net on loopback (raw and RFC 2217), in one run: what the network port costs. The
// goal is at most 5 % over local.

#include "Benches.h"
#include "DemoBus.h"
#include "QuietSearchHost.h"

#include "core/AppState.h"
#include "core/BusSearch.h"
#include "sensor/Sensor.h"
#include "sim/SimBus.h"
#include "support/Ser2net.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {
constexpr int kLocalPort = 3;
constexpr int kRawPort = 4;
constexpr int kTelnetPort = 5;
constexpr int kRuns = 3;

// The median of kRuns timings of `job` in ms, or < 0 when it failed.
double Median(const std::function<void()>& job) {
    double runs[kRuns] = {};
    try {
        for (double& ms : runs) {
            const auto start = std::chrono::steady_clock::now();
            job();
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        }
    } catch (const KestaError& e) {
        std::fprintf(stderr, "net: %s\n", e.what());
        return -1;
    }
    std::sort(std::begin(runs), std::end(runs));
    return runs[kRuns / 2];
}

double TimeEeprom256(int port) {
    SensorCommunication link;
    link.SetPortNumber(port);
    try {
        link.OpenCommPort();
    } catch (const KestaError&) {
        std::fprintf(stderr, "net: port %d: %s\n", port, qPrintable(link.OpenProblem()));
        return -1;
    }
    Sensor sensor(link, 1);
    return Median([&] {
        sensor.UpdateStatus();
        sensor.WriteEEPROM256();
    });
}

double TimeSearch(int port) {
    AppState app;
    QuietSearchHost host;
    SearchOptions o;
    o.port = port;
    try {
        app.Link().SetPortNumber(port);
        app.Link().OpenCommPort();
    } catch (const KestaError&) {
        return -1;
    }
    return Median([&] {
        SearchForSensors(app, host, o);
        if (app.Found().size() != 32)
            throw KestaError(KestaError::kGeneralError,
                             QStringLiteral("found %1 of 32").arg(app.Found().size()), {});
    });
}

void PrintRatio(const char* name, double local, double net) {
    if (local > 0 && net > 0)
        std::printf("%s: %.3f\n", name, net / local);
}
} // namespace

bool Bench::Network() {
    const auto started = StartWireTimedBus("net", QStringLiteral("full-bus"));
    if (!started)
        return false;
    kestasim::SimBus& bus = *started;
    QString error;
    Ser2net server;
    if (!server.Start(bus.DevicePath(), &error)) {
        std::fprintf(stderr, "net: %s\n", qPrintable(error));
        return false;
    }
    qputenv("KESTA_PORT_3", bus.DevicePath().toLocal8Bit());
    qputenv("KESTA_PORT_4", server.RawUrl().toLocal8Bit());
    qputenv("KESTA_PORT_5", server.TelnetUrl().toLocal8Bit());

    // Local first: ser2net opens the device only while a client is connected.
    const double localEeprom = TimeEeprom256(kLocalPort);
    const double localSearch = TimeSearch(kLocalPort);
    // ser2net refuses a connection that comes while it still lets go of the device.
    auto through = [&server](const std::function<double(int)>& job, int port) {
        return server.WaitDeviceFree() ? job(port) : -1.0;
    };
    const double rawEeprom = through(TimeEeprom256, kRawPort);
    const double rawSearch = through(TimeSearch, kRawPort);
    const double telnetEeprom = through(TimeEeprom256, kTelnetPort);
    const double telnetSearch = through(TimeSearch, kTelnetPort);
    std::printf("net_eeprom256_local_ms: %.1f\n", localEeprom);
    std::printf("net_eeprom256_ms: %.1f\n", rawEeprom);
    PrintRatio("net_eeprom256_ratio_to_local", localEeprom, rawEeprom);
    PrintRatio("net_rfc2217_eeprom256_ratio_to_local", localEeprom, telnetEeprom);
    std::printf("net_search_32_local_ms: %.1f\n", localSearch);
    std::printf("net_search_32_ms: %.1f\n", rawSearch);
    PrintRatio("net_search_32_ratio_to_local", localSearch, rawSearch);
    PrintRatio("net_rfc2217_search_32_ratio_to_local", localSearch, telnetSearch);
    return localEeprom > 0 && rawEeprom > 0 && telnetEeprom > 0 && localSearch > 0 &&
           rawSearch > 0 && telnetSearch > 0;
}
