// The main window polling one sensor for 10 s on the wire-timed simulator: the share of one core
// the window's thread uses. The simulator runs in this process on its own thread and is not
// counted.

#include "Benches.h"
#include "DemoBus.h"

#include "core/UserSelections.h"
#include "sim/SimBus.h"
#include "ui/main/frmMain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Lets the window run as the application's event loop would, sleeping between events.
void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

bool Bench::Poll() {
    const auto bus = StartDemoBus("poll", 1, 1);
    if (!bus)
        return false;

    frmMain window;
    window.show();
    // Start-up: the search and the first display of the sensor's parameters.
    QElapsedTimer wait;
    wait.start();
    while (!(window.Ready() && window.tmrUpdateStatus->isActive()) && wait.elapsed() < 20000)
        RunEventsFor(50);
    if (!window.tmrUpdateStatus->isActive()) {
        std::fprintf(stderr, "poll: the window did not start polling\n");
        return false;
    }
    const double cpuStart = ThreadCpuMs();
    QElapsedTimer wall;
    wall.start();
    RunEventsFor(10000);
    const double cpu = ThreadCpuMs() - cpuStart;
    std::printf("poll_cpu_percent: %.2f\n", 100.0 * cpu / static_cast<double>(wall.elapsed()));
    window.close();
    return true;
}
