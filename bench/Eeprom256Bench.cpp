// A whole 256-byte EEPROM read (128 exchanges) against the wire-timed simulator. The protocol's
// own spacing of 10 ms between frame starts sets the floor; anything above it is ours. The
// thread's CPU time shows whether the waits sleep or spin. The machines we measure on are shared,
// so the read is repeated and the median reported.

#include "Benches.h"

#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"
#include "sim/SimBus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
constexpr int kPort = 1;
constexpr uint8_t kIdTag = 1;
constexpr double kFloorMs = 128 * 10.0;
constexpr int kRuns = 3;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
} // namespace

bool Bench::Eeprom256Read() {
    kestasim::SimOptions options;
    options.scenario = QStringLiteral("demo");
    options.fast = false; // 19200 baud on the wire, as a real bus
    kestasim::SimBus bus(options);
    QString error;
    if (!bus.Start(&error)) {
        std::fprintf(stderr, "eeprom256_read: simulator did not start: %s\n", qPrintable(error));
        return false;
    }
    qputenv("KESTA_PORT_1", bus.DevicePath().toLocal8Bit());

    SensorCommunication link;
    link.SetPortNumber(kPort);
    try {
        link.OpenCommPort();
        Sensor sensor(link, kIdTag);
        sensor.UpdateStatus(); // the first exchange opens the line; keep it out of the figure

        double runs[kRuns] = {};
        double cpuMs = 0;
        double wallMs = 0;
        for (double& ms : runs) {
            const double cpuStart = ThreadCpuMs();
            const auto start = std::chrono::steady_clock::now();
            sensor.WriteEEPROM256();
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
            cpuMs += ThreadCpuMs() - cpuStart;
            wallMs += ms;
        }
        std::sort(std::begin(runs), std::end(runs));
        const double median = runs[kRuns / 2];

        std::printf("eeprom256_read_ms: %.1f\n", median);
        std::printf("eeprom256_read_ratio_to_floor: %.3f\n", median / kFloorMs);
        std::printf("eeprom256_read_thread_cpu_percent: %.2f\n", 100.0 * cpuMs / wallMs);
    } catch (const KestaError& e) {
        std::fprintf(stderr, "eeprom256_read: %s\n", e.what());
        return false;
    }
    return true;
}
