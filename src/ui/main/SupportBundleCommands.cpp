/*
 * Saves a support bundle from the main window's menu. The menu action waits through WhenBusFree,
 * then Ask runs a chain of dialogs: the bundle dialog, the scope warning when waveforms were
 * ticked outside factory mode, and a save dialog that offers a time-stamped name in the last
 * settings-file folder. The chosen path and waveform choice go into one bus job that runs Save.
 * Save stops the status poll, builds a SupportBundleRequest, and hands it to SaveSupportBundle
 * with callbacks that keep the window responsive and print progress. It reports the result and
 * restarts the poll only if it had been running.
 */
#include "ui/main/SupportBundleCommands.h"

#include "base/Prompter.h"
#include "bundle/SupportBundle.h"
#include "core/RunOptions.h"
#include "sensor/RoutineLog.h"
#include "ui/main/SettingsFileCommands.h"
#include "ui/main/TrendDock.h"
#include "ui/main/frmMain.h"
#include "ui/waveform/frmScopeWarning.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by the bundle dialog's title, the save dialog and the failure box, so all three read
// alike.
const QString kTitle = QStringLiteral("Save Support Bundle");
// The first filter offers only .tar.gz files; the second lets any file be picked.
const QString kBundles = QStringLiteral("Support bundles (*.tar.gz);;All files (*)");

// ".tar.gz" is added only to a name without any suffix: "bundle" becomes "bundle.tar.gz", while
// "bundle.zip" and "bundle.TAR.GZ" stay as typed.
QString BundlePath(const QString& chosen) {
    return chosen.endsWith(QLatin1String(".tar.gz"), Qt::CaseInsensitive) ||
                   !QFileInfo(chosen).suffix().isEmpty()
               ? chosen
               : chosen + QStringLiteral(".tar.gz");
}
} // namespace

frmSupportBundle::frmSupportBundle(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSupportBundle"));
    setWindowTitle(kTitle);
    // The dialog owns these widgets as their parent, so the public pointers stay valid as long as
    // the dialog lives.
    lblBundle = new QLabel(
        tr("A support bundle packs what support needs to see this bus as it is: the program and "
           "system versions, the settings (without access codes), every sensor's identity, "
           "latest reading, EEPROM and settings file, the bus monitor's frames and the logs. "
           "Support can replay it in the simulator."),
        this);
    lblBundle->setObjectName(QStringLiteral("lblBundle"));
    lblBundle->setWordWrap(true);
    chkBundleWaveforms = new QCheckBox(tr("Include one waveform of each sensor"), this);
    chkBundleWaveforms->setObjectName(QStringLiteral("chkBundleWaveforms"));
    chkBundleWaveforms->setToolTip(tr("Each sensor stops measuring while its waveform is taken"));
    cmdSaveBundle = new QPushButton(tr("&Save..."), this);
    cmdSaveBundle->setObjectName(QStringLiteral("cmdSaveBundle"));
    cmdSaveBundle->setDefault(true);
    cmdCancelBundle = new QPushButton(tr("Cancel"), this);
    cmdCancelBundle->setObjectName(QStringLiteral("cmdCancelBundle"));
    // Save closes the dialog with Accepted and Cancel with Rejected; Ask reads only this result
    // and the checkbox.
    connect(cmdSaveBundle, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancelBundle, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSaveBundle);
    buttons->addWidget(cmdCancelBundle);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBundle);
    layout->addWidget(chkBundleWaveforms);
    layout->addLayout(buttons);
    // The width is fixed at 460 and the height is taken from the layout, so the word-wrapped label
    // gets the lines it needs.
    resize(460, sizeHint().height());
}

// The command is parented to the window, so it is destroyed with it and m_window never outlives
// its target.
SupportBundleCommands::SupportBundleCommands(frmMain& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("SupportBundleCommands"));
    // The dialogs open only when no bus job runs: the bundle's own job would wait behind them.
    connect(window.mnuSaveSupportBundle, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("support bundle"), [this] { Ask(); });
    });
}

// Local time to the second, so two bundles made within the same second get the same name.
QString SupportBundleCommands::SuggestedName() {
    return QStringLiteral("kesta-support-%1.tar.gz")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void SupportBundleCommands::Ask() {
    frmSupportBundle dialog(&m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // This is a local copy, so declining the scope warning clears only the choice, not the box in
    // the dialog.
    bool waveforms = dialog.chkBundleWaveforms->isChecked();
    // Factory mode skips the warning. Declining it does not cancel the bundle; the bundle goes
    // ahead without waveforms.
    if (waveforms && !Options().factoryMode) {
        frmScopeWarning warning(&m_window);
        if (warning.exec() != QDialog::Accepted) {
            waveforms = false;
            m_window.Message1(QStringLiteral("The support bundle goes without waveforms."));
        }
    }
    // The offered path joins the last settings-file folder with the suggested name; an empty
    // answer means the user cancelled.
    const QString chosen = Prompter::Current().SaveFileName(
        kTitle, QDir(SettingsFileCommands::LastFileFolder()).filePath(SuggestedName()), kBundles);
    if (chosen.isEmpty())
        return;
    const QString path = BundlePath(chosen);
    // The path and the choice are captured by value, so the job does not depend on Ask's locals.
    m_window.RunBusJob(this, QStringLiteral("support bundle"),
                       [this, path, waveforms] { Save(path, waveforms); });
}

void SupportBundleCommands::Save(const QString& path, bool waveforms) {
    RoutineLog log("frmMain.mnuSaveSupportBundle_Click");
    // The poll state is read before stopping it, so the poll is restarted at the end only if it
    // was running.
    const bool pollWasOn = m_window.tmrUpdateStatus->isActive();
    m_window.StopStatusTimer();
    SupportBundleRequest request;
    request.path = path;
    request.waveforms = waveforms;
    request.frontEnd = QStringLiteral("kesta");
    // The readings log is included only while the trend dock is logging.
    if (m_window.trendDock && m_window.trendDock->Log().IsOpen())
        request.readingsLog = m_window.trendDock->Log().Path();
    // The window stays alive while the sensors are read; other bus work waits for the guard.
    request.idle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    request.progress = [this](const QString& line) { m_window.Message1(line); };
    const SupportBundleResult result = SaveSupportBundle(m_window.App(), request);
    // Notes are printed whether or not the save succeeded.
    for (const QString& note : result.notes)
        m_window.Message1(note);
    const QString native = QDir::toNativeSeparators(path);
    // The sensor and waveform counts come from the result, not from the request, so fewer
    // waveforms than asked show up here.
    if (result.saved) {
        m_window.Message1(QStringLiteral("Support bundle saved to %1 (%2 sensor(s), %3 "
                                         "waveform(s)).")
                              .arg(native)
                              .arg(result.sensors)
                              .arg(result.waveforms));
    } else {
        m_window.Message1(QStringLiteral("The support bundle was not saved."));
        Prompter::Current().Ask(kTitle,
                                QStringLiteral("The support bundle could not be saved to %1:\n%2")
                                    .arg(native, result.error),
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
    }
    // This runs after both outcomes, so a failed save restarts the poll just as a successful one
    // does.
    if (pollWasOn)
        m_window.ResumeStatusPoll();
}
