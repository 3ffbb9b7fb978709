// kesta-cli against the wire-timed simulator, as whole commands the way scripts run them.
//  - cli_status_rate_hz: readings per second of `status --watch --interval 0`; the 10 ms
//    spacing of frame starts allows 100.
//  - cli_dump_ms beside pyserial_dump_ms: `kesta-cli dump --raw` against a plain pyserial script
//    making the same 130 exchanges with the same spacing (bench/dump_pyserial.py); the ratio
//    shows what the program's start-up and link add. Medians of several runs, alternated.

#include "Benches.h"
#include "DemoBus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {
constexpr int kRateRuns = 3;
constexpr int kRateWindowMs = 4000;
constexpr int kDumpRuns = 5;

QString Tool() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kesta-cli");
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Readings per second between the first and the last time stamp of one watch run.
double StatusRate(const QString& device) {
    QProcess p;
    p.start(Tool(), {QStringLiteral("status"), QStringLiteral("--device"), device,
                     QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--watch"),
                     QStringLiteral("--interval"), QStringLiteral("0")});
    if (!p.waitForStarted())
        return 0.0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kRateWindowMs)
        p.waitForReadyRead(100);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    p.waitForFinished(5000);
    QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 10)
        return 0.0;
    // The first readings include the start-up; keep the steady part.
    lines = lines.mid(5);
    const auto stamp = [](const QString& line) {
        return QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODateWithMs);
    };
    const qint64 ms = stamp(lines.first()).msecsTo(stamp(lines.last()));
    return ms > 0 ? (lines.size() - 1) * 1000.0 / ms : 0.0;
}

// Wall time of one whole command, or -1 when it failed.
double TimedRun(const QString& program, const QStringList& args) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        std::fprintf(stderr, "cli bench: %s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

QString Python() {
    // Debian's interpreter, where python3-serial installs.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}
} // namespace

bool Bench::Cli() {
    auto bus = StartDemoBus("cli", 1, 3);
    if (!bus)
        return false;
    const QString device = bus->DevicePath();
    std::vector<double> rates;
    for (int i = 0; i < kRateRuns; ++i)
        rates.push_back(StatusRate(device));
    const double rate = Median(rates);
    std::printf("cli_status_rate_hz: %.1f\n", rate);
    std::printf("cli_status_rate_ratio: %.3f\n", rate / 100.0);

    QTemporaryDir dir;
    const QString script = QStringLiteral(KESTA_BENCH_DIR "/dump_pyserial.py");
    std::vector<double> cli, python;
    bool same = true;
    for (int i = 0; i < kDumpRuns; ++i) {
        const QString a = dir.filePath(QStringLiteral("cli.bin"));
        const QString b = dir.filePath(QStringLiteral("py.bin"));
        cli.push_back(TimedRun(Tool(), {QStringLiteral("dump"), QStringLiteral("--device"), device,
                                        QStringLiteral("--id"), QStringLiteral("1"),
                                        QStringLiteral("--raw"), QStringLiteral("--out"), a}));
        python.push_back(TimedRun(Python(), {script, device, QStringLiteral("1"), b}));
        QFile fa(a), fb(b);
        same = same && fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) &&
               fa.readAll() == fb.readAll();
    }
    if (std::count(cli.begin(), cli.end(), -1.0) || std::count(python.begin(), python.end(), -1.0))
        return false;
    const double c = Median(cli), p = Median(python);
    std::printf("cli_dump_ms: %.0f\n", c);
    std::printf("pyserial_dump_ms: %.0f\n", p);
    std::printf("cli_dump_ratio: %.3f\n", c / p);
    std::printf("cli_dump_same_bytes: %s\n", same ? "yes" : "no");
    return rate > 0 && same;
}
