// cetest: the CE test loop without a window, for test-chamber PCs without a screen.
#include "CliCommands.h"
#include "CliSession.h"

#include "base/Prompter.h"
#include "base/TextFile.h"
#include "core/CeTestFiles.h"
#include "core/CeTestRun.h"
#include "core/DataqModule.h"
#include "core/UserSelections.h"
#include "link/PortTable.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <atomic>
#include <csignal>

namespace {
// Only the SIGINT and SIGTERM handler sets this flag. A timer in the event loop polls it and stops
// the run.
std::atomic<bool> g_stopAsked{false};

extern "C" void OnStopSignal(int) {
    g_stopAsked = true;
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Nobody can answer here: a question the window would ask ends the command instead. The
// question is kept to say why.
class UnattendedPrompter : public Prompter {
public:
    // Each question is kept as "title: text" on one line, with line breaks turned into spaces. A
    // Yes/No question gets No and any other gets Ok, so nothing the window would confirm goes
    // ahead.
    Answer Ask(const QString& title, const QString& text, Buttons buttons, Icon) override {
        asked << title + QStringLiteral(": ") +
                     QString(text)
                         .replace(QStringLiteral("\n\n"), QStringLiteral(" "))
                         .replace(QLatin1Char('\n'), QLatin1Char(' '));
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No
                                                                            : Answer::Ok;
    }
    // Both file dialogs return an empty name.
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QStringList asked;
};

// A sensor whose range is "12.3" and volts "4.95", with no failure, gives "ID 1 12.3 in 4.95 V".
// Parts of the line are left out when their text is empty, and sensors are joined with "; ".
QString SampleText(int sample, const QList<CeSensorState>& sensors) {
    QStringList parts;
    for (const CeSensorState& s : sensors) {
        QString p = QStringLiteral("ID %1").arg(s.idTag);
        if (!s.rangeText.isEmpty())
            p += QStringLiteral(" %1 in").arg(s.rangeText);
        if (!s.voltsText.isEmpty())
            p += QStringLiteral(" %1 V").arg(s.voltsText);
        if (!s.failure.isEmpty())
            p += QLatin1Char(' ') + s.failure;
        parts << p;
    }
    return QStringLiteral("Sample %1: ").arg(sample) + parts.join(QStringLiteral("; "));
}

// Range and volts are turned into numbers, and their keys are left out when the text is empty. The
// failure text and the failure count are always present.
QString SampleJson(int sample, const QList<CeSensorState>& sensors) {
    QJsonArray rows;
    for (const CeSensorState& s : sensors) {
        QJsonObject o{{QStringLiteral("id"), s.idTag},
                      {QStringLiteral("failure"), s.failure},
                      {QStringLiteral("failures"), s.failures}};
        if (!s.rangeText.isEmpty())
            o.insert(QStringLiteral("range"), s.rangeText.toDouble());
        if (!s.voltsText.isEmpty())
            o.insert(QStringLiteral("volts"), s.voltsText.toDouble());
        rows.append(o);
    }
    const QJsonObject o{{QStringLiteral("sample"), sample}, {QStringLiteral("sensors"), rows}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
} // namespace

int CliCommands::CeTest(const Arguments& args) {
    const std::optional<int> instrumentPort =
        args.Number(QStringLiteral("instrument-port"), 1, kMostDataqPort);
    if (!instrumentPort)
        throw CliFailure{kExitUsage, QStringLiteral("cetest needs --instrument-port M: the "
                                                    "instrument's port number (1 to 99)")};
    const std::optional<QString> out = args.Value(QStringLiteral("out"));
    if (!out || out->trimmed().isEmpty())
        throw CliFailure{kExitUsage, QStringLiteral("cetest needs --out FILE.csv")};
    // --samples and --minutes each end the run, and giving both is refused. With neither, the run
    // goes on until a signal or the run itself stops it.
    const std::optional<int> samples = args.Number(QStringLiteral("samples"), 1, 100000000);
    const std::optional<int> minutes = args.Number(QStringLiteral("minutes"), 1, 1000000);
    if (samples && minutes)
        throw CliFailure{kExitUsage, QStringLiteral("Give --samples or --minutes, not both")};

    CliSession session(args);
    // This is checked before the bus port is opened, since one port cannot serve both the sensors
    // and the instrument.
    if (*instrumentPort == session.PortNumber())
        throw CliFailure{kExitUsage, QStringLiteral("The instrument cannot share port %1 with "
                                                    "the sensor bus")
                                         .arg(session.PortNumber())};
    // A port number with no known device is refused before anything is opened.
    if (PortTable::DevicePath(*instrumentPort).isEmpty())
        throw CliFailure{kExitPort, QStringLiteral("Cannot Open Dataq Comm Port %1: no device is "
                                                   "known as port %1 (see kesta-cli ports)")
                                        .arg(*instrumentPort)};
    session.Open();
    const QList<int> found =
        session.Search(Selections().StartSearchID, Selections().StopSearchID, false);
    // With no sensor found the command ends before the run marker is added to the CE error log.
    if (found.isEmpty())
        throw CliFailure{kExitSensor,
                         QStringLiteral("No sensor answers on port %1").arg(session.PortNumber())};

    // This marker line separates this run's entries in the CE error log from earlier ones.
    AppendCeErrorLog(QStringLiteral("**************** new run ******************"));
    DataqModule dataq;
    QString why;
    if (!dataq.OpenDataqPort(*instrumentPort, &why))
        throw CliFailure{kExitPort, why};

    CeTestRun run(session.App(), dataq);
    UnattendedPrompter prompter;
    // The prompter is in place for as long as promptScope lives, which is the rest of the command.
    const ScopedPrompter promptScope(prompter);
    QObject::connect(&run, &CeTestRun::logged, [](const QString& line) { Console::Err(line); });
    const bool configured = run.InitSettings([](int done, int total) {
        Console::ProgressLine(
            QStringLiteral("CE test settings: %1 of %2 sensors verified").arg(done).arg(total));
    });
    // The reason given is the first recorded question, or "InitSettings failed" when none was
    // asked.
    if (!configured)
        throw CliFailure{kExitSensor, prompter.asked.value(0, QStringLiteral("InitSettings "
                                                                             "failed")) +
                                          QStringLiteral(" The CE test did not start.")};
    if (run.Sensors().isEmpty())
        throw CliFailure{kExitSensor, QStringLiteral("No sensor with firmware was found to test")};

    QString error;
    if (!run.Start(*out, &error))
        throw CliFailure{kExitUsage, error};
    // Start may write to a file other than the one asked for, so the path actually used is
    // reported.
    if (QFileInfo(run.OutputPath()).absoluteFilePath() != QFileInfo(*out).absoluteFilePath())
        Console::Err(QStringLiteral("%1 exists; the results go to %2")
                         .arg(Native(*out), Native(run.OutputPath())));

    const bool json = args.Flag(QStringLiteral("json"));
    // A line goes to stdout after each sample. With --samples 3 the run is stopped once the count
    // reaches 3.
    QObject::connect(&run, &CeTestRun::sampleDone, [&] {
        Console::Out(json ? SampleJson(run.SampleCount(), run.Sensors())
                          : SampleText(run.SampleCount(), run.Sensors()));
        if (samples && run.SampleCount() >= *samples)
            run.Stop();
    });
    QEventLoop loop;
    // The loop ends when the run reports that it has stopped, whichever of samples, minutes, a
    // signal or the run itself stopped it.
    QObject::connect(&run, &CeTestRun::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    if (minutes)
        QTimer::singleShot(std::chrono::minutes(*minutes), &run, [&run] { run.Stop(); });
    // Ctrl-C and a shutdown end the run after the sample under way, with the file whole.
    g_stopAsked = false;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &run, [&run] {
        if (g_stopAsked)
            run.Stop();
    });
    // The flag is polled every 100 ms from the event loop.
    signalPoll.start(100);
    loop.exec();
    signalPoll.stop();
    // Default handling comes back once the loop is over, so a later Ctrl-C ends the process at
    // once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    // Said only once the file holds every line.
    bool readable = false;
    const QStringList lines = TextFile::ReadLines(run.OutputPath(), &readable);
    // There is one line per sensor per sample, plus one more line that the counts below leave out.
    // For example, 10 samples of 3 sensors make 31 lines, and the message counts 30.
    const int expected = run.SampleCount() * static_cast<int>(run.Sensors().size()) + 1;
    if (!readable || lines.size() != expected)
        throw CliFailure{kExitSensor, QStringLiteral("%1 holds %2 of the %3 result lines")
                                          .arg(Native(run.OutputPath()))
                                          .arg(lines.size() - 1)
                                          .arg(expected - 1)};
    QStringList failures;
    // Each sensor's failure count is listed in the closing message.
    for (const CeSensorState& s : run.Sensors())
        failures << QStringLiteral("ID %1: %2").arg(s.idTag).arg(s.failures);
    Console::Err(QStringLiteral("%1 samples of %2 sensors written to %3; failures %4")
                     .arg(run.SampleCount())
                     .arg(run.Sensors().size())
                     .arg(Native(run.OutputPath()), failures.join(QStringLiteral(", "))));
    return kExitOk;
}
