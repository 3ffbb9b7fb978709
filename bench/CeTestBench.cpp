// The CE test loop on a wire-timed bus of eight sensors and the instrument: does it keep its
// 1 s period? Each sample pings all, waits 100 ms, reads eight statuses and eight instrument
// channels (174 characters each, about 90 ms on the line), so its work fills most of the second.
//
// cetest_sample_period_ms   median time between the ends of consecutive samples (goal 1000 ± 2 %)
// cetest_samples_skipped    samples the elapsed time called for but that never ran (goal 0)
// cetest_sample_work_ms     median time from the timer's tick to the sample's end (the headroom)
// The run lasts 60 s; `kesta-bench cetest --cetest-seconds 600` runs the ten-minute check.

#include "Benches.h"
#include "QuietSearchHost.h"

#include "core/AppState.h"
#include "core/BusSearch.h"
#include "core/CeTestRun.h"
#include "core/DataqModule.h"
#include "sim/SimBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kBusPort = 1;
constexpr int kInstrumentPort = 2;

// The figure after --cetest-seconds, or 60 when it is missing, zero, negative or not a number; a
// flag given last reads an empty value, which gives 0 and so 60.
int Seconds() {
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--cetest-seconds"));
    const int s = at >= 0 ? args.value(at + 1).toInt() : 0;
    return s > 0 ? s : 60;
}

// Takes the list by value, so sorting leaves the caller's order alone; an even count averages the
// middle pair, e.g. {3,1,4,2} sorts to 1,2,3,4 and gives 2.5.
double Median(QList<double> v) {
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
} // namespace

bool Bench::CeTest() {
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("eight.json"));
    {
        QFile f(scenario);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // Eight identical sensors with IDs 1..8; the comma goes only before IDs 2..8, so the array
        // stays valid JSON.
        QByteArray json = R"({"name": "ce bench", "sensors": [)";
        for (int id = 1; id <= 8; ++id)
            json += QByteArray(id > 1 ? "," : "") + R"({"id": )" + QByteArray::number(id) +
                    R"(, "code": 102, "firmware": 72, "target": "14.76 in", "strength": 100})";
        f.write(json + "]}");
    }
    kestasim::SimOptions options;
    options.scenario = scenario;
    options.fast = false;
    options.instrument = true;
    kestasim::SimBus bus(options);
    QString error;
    if (!bus.Start(&error)) {
        std::fprintf(stderr, "cetest: simulator did not start: %s\n", qPrintable(error));
        return false;
    }
    // Ports 1 and 2 are named through these variables, so they are set before either port is
    // opened below.
    qputenv("KESTA_PORT_1", bus.DevicePath().toLocal8Bit());
    qputenv("KESTA_PORT_2", bus.InstrumentDevicePath().toLocal8Bit());

    AppState app;
    DataqModule dataq;
    try {
        app.Link().SetPortNumber(kBusPort);
        app.Link().OpenCommPort();
        QuietSearchHost host;
        SearchOptions o;
        o.start = 1;
        o.stop = 8;
        o.port = kBusPort;
        SearchForSensors(app, host, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cetest: the bus did not open: %s\n", e.what());
        return false;
    }
    // The bench needs all eight sensors and the instrument; anything less would not be the load
    // the period is judged under.
    if (app.Found().size() != 8 || !dataq.OpenDataqPort(kInstrumentPort, &error)) {
        std::fprintf(stderr, "cetest: %lld sensors found; instrument: %s\n",
                     static_cast<long long>(app.Found().size()), qPrintable(error));
        return false;
    }
    CeTestRun run(app, dataq);
    if (!run.InitSettings({})) {
        std::fprintf(stderr, "cetest: the CE configuration did not verify\n");
        return false;
    }

    QElapsedTimer clock;
    clock.start();
    QList<double> ends;
    QList<double> work;
    double lastTick = -1;
    int failures = 0;
    // A tick sets lastTick only when no sample is running, so the work figure runs from the tick
    // that started the sample. Without the timer, work stays empty and its median prints 0.
    auto* ping = run.findChild<QTimer*>(QStringLiteral("tmrTimeToPing"));
    if (ping)
        QObject::connect(ping, &QTimer::timeout, [&] {
            if (lastTick < 0 || !run.SampleRunning())
                lastTick = clock.nsecsElapsed() / 1e6;
        });
    const int seconds = Seconds();
    // Each finished sample adds an end time, its work time and the number of sensors reporting a
    // failure. The run stops once the ends span the requested seconds, which needs at least two
    // samples.
    QObject::connect(&run, &CeTestRun::sampleDone, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        ends << now;
        if (lastTick >= 0)
            work << now - lastTick;
        for (const CeSensorState& s : run.Sensors())
            failures += s.failure.isEmpty() ? 0 : 1;
        if (ends.size() > 1 && ends.last() - ends.first() >= seconds * 1000.0)
            run.Stop();
    });
    QEventLoop loop;
    // Running stops only through run.Stop() above or the run ending itself; either way the loop
    // quits here.
    QObject::connect(&run, &CeTestRun::runningChanged, &loop, [&](bool on) {
        if (!on)
            loop.quit();
    });
    if (!run.Start(dir.filePath(QStringLiteral("bench.csv")), &error)) {
        std::fprintf(stderr, "cetest: %s\n", qPrintable(error));
        return false;
    }
    loop.exec();

    QList<double> periods;
    for (qsizetype i = 1; i < ends.size(); ++i)
        periods << ends[i] - ends[i - 1];
    const double span = ends.size() > 1 ? ends.last() - ends.first() : 0;
    // One sample per period across the span, plus the first. At a 1000 ms period, a span of 60 000
    // ms expects 61, so 59 ends means 2 skipped; max() keeps extra samples from printing a
    // negative count.
    const long long expected = std::llround(span / CeTestRun::kSamplePeriodMs) + 1;
    std::printf("cetest_sample_period_ms: %.1f\n", Median(periods));
    std::printf("cetest_samples_skipped: %lld\n",
                std::max(0LL, expected - static_cast<long long>(ends.size())));
    std::printf("cetest_sample_work_ms: %.1f\n", Median(work));
    std::printf("cetest_samples: %lld in %.1f s, longest period %.1f ms, %d failed readings\n",
                static_cast<long long>(ends.size()), span / 1000.0,
                periods.isEmpty() ? 0.0 : *std::max_element(periods.begin(), periods.end()),
                failures);
    return true;
}
