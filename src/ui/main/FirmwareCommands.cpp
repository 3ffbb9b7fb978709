/*
 * Runs the external firmware tool against the single sensor on line, follows it to a result, and
 * frees the port so the USB converter can be unplugged. ProgramFirmware and RemoveUSB each run as
 * a bus job. Run checks the port and the sensor count, disables the window and calls RunTool.
 * RunTool writes "0" as the stored BootloaderCode, closes the link's port, starts the tool and
 * hands it to Follow. Follow reads the settings store, where the tool's result is read from, until
 * BootloaderTool::ReadReport sees a result, the tool exits, the window closes or the code stops
 * changing for the time limit. Run then re-enables the window, hides the status-bar progress and
 * reports the Outcome; a programmed sensor leads to a new search and then CheckErrorsAfterSearch.
 */
#include "ui/main/FirmwareCommands.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "base/Wait.h"
#include "core/AppState.h"
#include "core/BootloaderTool.h"
#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "link/NetworkPorts.h"
#include "link/PortTable.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStatusBar>
#include <memory>

namespace {
// Follow's first wait between reads of the store; BootloaderTool::NextPollMs picks each later wait
// from the previous one and the report.
constexpr int kStartPollMs = 1000;
// How long the tool is given to start before the run ends as NotStarted.
constexpr int kStartTimeoutMs = 10000;
// A slice of a wait: the window repaints and a finished tool is noticed this soon.
constexpr int kSliceMs = 50;
// The KestaError number that Run answers with its own prompt instead of the general exception
// text.
constexpr int kPermissionDenied = 70;

// "10 minutes", "90 seconds": the limit as it was set.
QString DurationText(int ms) {
    // Whole seconds, rounded down: 600000 ms gives 600 s, a multiple of 60, so "10 minutes"; 90000
    // ms gives 90 s, 90 % 60 = 30, so "90 seconds"; 59999 ms gives "59 seconds".
    const int seconds = ms / 1000;
    return seconds % 60 == 0 ? QStringLiteral("%1 minutes").arg(seconds / 60)
                             : QStringLiteral("%1 seconds").arg(seconds);
}

// Zero reads as "no", so the prompt says "There were no sensors"; any other count, including 2 or
// more, is given as its number.
QString CountText(int count) {
    return count == 0 ? QStringLiteral("no") : QString::number(count);
}
} // namespace

// The label and bar are children of the window and sit in its status bar as permanent widgets,
// hidden except while a run shows progress. The window's actions are dereferenced here, so they
// must exist before this object is built.
FirmwareCommands::FirmwareCommands(frmMain& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("FirmwareCommands"));
    m_progressLabel = new QLabel(&window);
    m_progressLabel->setObjectName(QStringLiteral("lblFirmwareProgress"));
    m_progress = new QProgressBar(&window);
    m_progress->setObjectName(QStringLiteral("pbFirmware"));
    // Range 0 to 100, so the bar's value is the percent itself and "%p" shows it unchanged.
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(220);
    window.statusBar()->addPermanentWidget(m_progressLabel);
    window.statusBar()->addPermanentWidget(m_progress);
    m_progressLabel->hide();
    m_progress->hide();
    connect(window.mnuProgramFirmware, &QAction::triggered, this,
            &FirmwareCommands::ProgramFirmware);
    connect(window.mnuRemoveUSB, &QAction::triggered, this, &FirmwareCommands::RemoveUSB);
}

void FirmwareCommands::ProgramFirmware() {
    // Run does not start now if another job holds the bus; it is queued until that job ends, and
    // nothing else reaches the bus while it runs.
    m_window.RunBusJob(this, QStringLiteral("firmware programming"), [this] { Run(); });
}

void FirmwareCommands::Run() {
    RoutineLog log("frmMain.mnuProgramFirmware_Click");
    // A network port is refused before the sensor count is looked at, so nothing is closed or
    // written; the prompt names the port and its device path.
    const int port = m_window.App().Link().PortNumber();
    if (NetworkPorts::IsNetwork(port)) {
        // The firmware tool opens a local COM port by its number and nothing else.
        const QString text =
            tr("Port %1 is a network port (%2). The firmware tool can only use a local serial "
               "port: connect the converter to this computer, choose its port under Settings > "
               "Communication Port and program the firmware from there. Nothing was started.")
                .arg(port)
                .arg(PortTable::DevicePath(port));
        m_window.Message1(tr("Firmware programming needs a local port; nothing was started."));
        Prompter::Current().Ask(QStringLiteral("Program Firmware"), text, Prompter::Buttons::Ok,
                                Prompter::Icon::Warning);
        return;
    }
    // The count comes from the last search; exactly one sensor must be on line, so 0 and 2 or more
    // both stop here with the count in the prompt.
    const int count = m_window.SensorsOnLine();
    if (count != 1) {
        m_window.Message1(
            QStringLiteral("There must be exactly one unit on line to program firmware."));
        Prompter::Current().Ask(
            QStringLiteral("Incorrect number of sensors on-line for firmware programming"),
            QStringLiteral("There were ") + CountText(count) +
                QStringLiteral(" sensors detected on line.\nThere must be one and only one sensor "
                               "on line to program firmware.\nRemove all sensors but the one to "
                               "be programmed.\nThen refresh the sensor list by selecting >Tools "
                               ">Search for Sensors."),
            Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    Outcome outcome = Outcome::NotStarted;
    // The window stays disabled for the whole run, including the waits inside Follow, so its
    // controls cannot be used while the tool has the port.
    m_window.setEnabled(false);
    try {
        outcome = RunTool();
    } catch (const KestaError& e) {
        // A KestaError from RunTool skips the outcome switch. The window and progress are restored
        // first, then a prompt names the error, with a separate text for kPermissionDenied, and
        // Failed adds the generic advice with no reason of its own.
        m_window.setEnabled(true);
        m_progressLabel->hide();
        m_progress->hide();
        if (e.Number() == kPermissionDenied)
            Prompter::Current().Ask(
                QString(),
                QStringLiteral("'Permission Denied' Exeception in mnuProgramFirmware\nIt may have "
                               "occurred when attempting to copy Bootloader.exe from the \nVS2010 "
                               "folder to the Ondo App folder, after a programming interruption.\n"
                               "Going to the task manager 'processes' tab and stopping "
                               "Bootloader.exe\nonce solved this problem. "));
        else
            Prompter::Current().Ask(QStringLiteral("Exeception in mnuProgramFirmware"),
                                    QStringLiteral("Exeception: ") + e.Description() +
                                        QStringLiteral(" (Number ") + QString::number(e.Number()) +
                                        QLatin1Char(')'));
        Failed(QString());
        return;
    }
    m_window.setEnabled(true);
    m_progressLabel->hide();
    m_progress->hide();
    switch (outcome) {
    case Outcome::Programmed:
        m_window.Message1(QStringLiteral("Sensor was successfully programmed."));
        // The check belongs to the sensor the new search finds, not to the one it replaces.
        m_window.AfterNextSearch([this] { CheckErrorsAfterSearch(); });
        // EstablishComm reopens the port the tool was given and searches again; the callback set
        // just before runs after that search.
        m_window.EstablishComm();
        break;
    case Outcome::Failed:
        m_window.Message1(QStringLiteral("SENSOR FIRMWARE NOT PROGRAMMED."));
        break;
    // Ended means the tool exited while the store held no result, so Failed gives that as the
    // reason in its prompt.
    case Outcome::Ended:
        m_window.Message1(QStringLiteral("SENSOR FIRMWARE NOT PROGRAMMED."));
        Failed(tr("The firmware tool ended without saying whether the sensor was programmed."));
        break;
    case Outcome::Silent: {
        // Killing a tool half-way through a transfer would leave a half-programmed unit.
        const QString text =
            tr("The firmware tool gave no result and reported no progress for %1. The program "
               "stopped waiting for it but left it running.\nDo not remove power from the sensor "
               "until the tool has closed.\nCycle the sensor power after that and search again.")
                .arg(DurationText(BootloaderTool::TimeLimitMs()));
        m_window.Message1(QStringLiteral("SENSOR FIRMWARE NOT PROGRAMMED."));
        m_window.Message1(tr("The firmware tool still runs: do not remove power from the sensor "
                             "until it has closed."));
        Prompter::Current().Ask(QStringLiteral("Program Firmware"), text, Prompter::Buttons::Ok,
                                Prompter::Icon::Warning);
        break;
    }
    // Every NotStarted return of RunTool has already prompted; Abandoned means the window is
    // closing, so nothing more is shown.
    case Outcome::NotStarted:
    case Outcome::Abandoned:
        break;
    }
}

FirmwareCommands::Outcome FirmwareCommands::RunTool() {
    const QString program = BootloaderTool::ProgramPath();
    // With the copyBootloader option the development copy replaces the tool at ProgramPath first;
    // a failed copy is only reported, and the tool already there is run.
    if (Options().copyBootloader) {
        QString error;
        if (!BootloaderTool::CopyDevelopmentCopy(BootloaderTool::DevelopmentCopySource(), program,
                                                 &error))
            m_window.Message1(tr("The development copy of the firmware tool was not copied (%1); "
                                 "the tool in place is used.")
                                  .arg(error));
    }
    // The tool's result is read from the store: a "0" that did not reach it would leave last
    // run's result there, and a unit the tool never touched would read as programmed.
    Selections().BootloaderCode = QStringLiteral("0");
    QString storeError;
    // Both the save and a read-back must hold "0". An error from the save is shown as it is;
    // otherwise a generic text explains that the store did not keep the value.
    if (!SaveUserSelections(Selections(), &storeError) ||
        GetUserSelections().BootloaderCode != QLatin1String("0")) {
        if (storeError.isEmpty())
            storeError = tr("The settings store did not keep the value written to it.");
        Prompter::Current().Ask(QStringLiteral("Problem Programming Firmware"),
                                storeError +
                                    tr("\nThe firmware tool reports its result there, so it was "
                                       "not started. The sensor was not touched."),
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        m_window.Message1(tr("Firmware not programmed: the settings store could not be written."));
        return Outcome::NotStarted;
    }
    // The status poll is stopped and the link's port closed so the tool can open the same port. A
    // KestaError from closing is ignored and the run goes on.
    m_window.StopStatusTimer();
    try {
        m_window.App().Link().CloseCommPort();
    } catch (const KestaError&) {
    }
    // The tool is given the port by number through CommPort and told whether factory mode is on.
    const QStringList arguments =
        BootloaderTool::Arguments(m_window.CommPort(), Options().factoryMode);

    // Owned here, but let go of when the program closes mid-transfer (see below): a QProcess that
    // is destroyed kills its process.
    auto owned = std::make_unique<QProcess>();
    QProcess& tool = *owned;
    tool.setProgram(program);
    tool.setArguments(arguments);
    // ForwardedChannels passes the tool's output through to this program's own standard output and
    // error instead of buffering it.
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start();
    // A tool that has not started within 10 s ends the run as NotStarted, and the QProcess is
    // destroyed on return.
    if (!tool.waitForStarted(kStartTimeoutMs)) {
        Prompter::Current().Ask(QStringLiteral("Problem Programming Firmware"),
                                QDir::toNativeSeparators(program) +
                                    QStringLiteral(" could not be run."),
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return Outcome::NotStarted;
    }
    m_progressLabel->setText(tr("Programming firmware:"));
    m_progressLabel->show();
    // The bar is reset to 0 before it is shown, so a value left from an earlier run never appears.
    ShowProgress(0);
    m_progress->show();
    const Outcome outcome = Follow(tool);
    // The program is closing, or the tool stopped reporting: a tool half-way through a transfer
    // is left to finish it.
    if (outcome == Outcome::Abandoned || outcome == Outcome::Silent)
        LeaveRunning(std::move(owned));
    // For any other outcome, owned still holds the QProcess and destroys it on return.
    return outcome;
}

// Each round checks, in this order: a Programmed or Failed report, the window closing (Abandoned),
// the tool having exited (Ended), and no new code for longer than the limit (Silent). The store is
// read once more after the tool exits, so a result written just before exit is still seen. A
// closing window wins over Ended.
FirmwareCommands::Outcome FirmwareCommands::Follow(QProcess& tool) {
    using Kind = BootloaderTool::Report::Kind;
    // The limit runs from the last new value the tool reported (or from its start).
    QElapsedTimer sinceChange;
    sinceChange.start();
    // Starts from the "0" that RunTool wrote, so only a code the tool itself writes restarts the
    // timer.
    QString lastCode = Selections().BootloaderCode;
    const int limit = BootloaderTool::TimeLimitMs();
    int interval = kStartPollMs;
    for (;;) {
        const bool running = WaitWhileRunning(tool, interval);
        // The in-memory selections are replaced by the stored ones each round, so ReadReport sees
        // the tool's latest code.
        Selections() = GetUserSelections();
        if (Selections().BootloaderCode != lastCode) {
            lastCode = Selections().BootloaderCode;
            sinceChange.restart();
        }
        const BootloaderTool::Report report =
            BootloaderTool::ReadReport(Selections().BootloaderCode);
        if (report.kind == Kind::Programmed)
            return Outcome::Programmed;
        if (report.kind == Kind::Failed)
            return Outcome::Failed;
        if (m_window.Closing())
            return Outcome::Abandoned;
        // Only progress reports move the bar; any other kind of report leaves it as it was.
        if (report.kind == Kind::Progress)
            ShowProgress(report.percent);
        // The next wait comes from NextPollMs, using this wait and the report, starting from
        // kStartPollMs.
        interval = BootloaderTool::NextPollMs(interval, report);
        if (!running)
            return Outcome::Ended;
        // For example, with a 600000 ms limit, a running tool whose code has not changed for just
        // over 600 s ends the run as Silent; a change at any earlier point starts the 600 s again.
        if (sinceChange.elapsed() > limit)
            return Outcome::Silent;
    }
}

// Waits up to ms in 50 ms slices through WaitMs, so 1000 ms is about 20 slices, and stops early
// when the tool exits or the window starts closing. Returns whether the tool still runs at the
// end, which is false only once QProcess reports NotRunning.
bool FirmwareCommands::WaitWhileRunning(QProcess& tool, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        if (tool.state() == QProcess::NotRunning || m_window.Closing())
            break;
        WaitMs(kSliceMs, true);
    }
    return tool.state() != QProcess::NotRunning;
}

void FirmwareCommands::LeaveRunning(std::unique_ptr<QProcess> tool) {
    // Kept reachable (not leaked) and never destroyed while it runs: destroying a QProcess kills
    // its process. One that ends while the program still runs is tidied away.
    static auto* const leftRunning = new QList<QProcess*>;
    QProcess* p = tool.release();
    leftRunning->append(p);
    // p is the connection's context, so the connection goes away with it. On finish p leaves the
    // list and is deleted later from the event loop rather than inside its own signal.
    QObject::connect(p, &QProcess::finished, p, [p] {
        leftRunning->removeOne(p);
        p->deleteLater();
    });
}

void FirmwareCommands::ShowProgress(int percent) {
    m_progress->setValue(percent);
    // With the range 0 to 100, a value of 42 shows as "42 %".
    m_progress->setFormat(QStringLiteral("%p %"));
}

// An empty why gives only the generic advice; otherwise why comes first, followed by a blank line.
void FirmwareCommands::Failed(const QString& why) {
    QString text = QStringLiteral("Programming the sensor's firmware failed.\nCycle the sensor "
                                  "power and try again.");
    if (!why.isEmpty())
        text = why + QStringLiteral("\n\n") + text;
    Prompter::Current().Ask(QStringLiteral("Program Firmware"), text, Prompter::Buttons::Ok,
                            Prompter::Icon::Warning);
}

// Runs after the search that follows a successful run. A missing or bootloader-only sensor, or one
// with zero error bits, is left alone; otherwise the errors are cleared, the sensor is booted, and
// EstablishComm searches again. A KestaError goes to LostCommunicationWithSensor, and no further
// search starts from here.
void FirmwareCommands::CheckErrorsAfterSearch() {
    Sensor* s = m_window.ShownSensor();
    if (!s || s->BootloaderOnly())
        return;
    try {
        if (s->Errors() == 0)
            return;
        s->SetErrors(0);
        s->Boot();
    } catch (const KestaError& e) {
        m_window.LostCommunicationWithSensor(e.Description());
        return;
    }
    m_window.EstablishComm();
}

void FirmwareCommands::RemoveUSB() {
    // Runs as a bus job so it never cuts into another job. The prompt comes only after the port is
    // closed, and InitForNoSensor follows once the prompt returns.
    m_window.RunBusJob(this, QStringLiteral("remove USB connector"), [this] {
        m_window.StopStatusTimer();
        try {
            m_window.App().Link().CloseCommPort();
        } catch (const KestaError&) {
        }
        Prompter::Current().Ask(QStringLiteral("USB Connector Removal"),
                                QStringLiteral("It is now OK to remove the USB connector"));
        m_window.InitForNoSensor();
        m_window.Message1(QStringLiteral("Communications terminated."));
    });
}
