#include "ui/main/MainWindowCommands.h"

#include "base/DiagnosticLog.h"
#include "core/RunOptions.h"
#include "sensor/RoutineLog.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/PrintThisForm.h"
#include "ui/main/SettingsFileCommands.h"
#include "ui/main/frmChangeIDTag.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {
// A sensor on this ID tag is never offered a change.
constexpr int kUnchangeableIDTag = 32;
} // namespace

MainWindowCommands::MainWindowCommands(frmMain& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("MainWindowCommands"));
    for (QAction* a : {window.mnuSaveSettings, window.mnuRecallSettings, window.mnuPrint,
                       window.mnuWriteSettingsFile}) {
        a->setToolTip(QString());
        a->setStatusTip(QString());
    }
    window.cmdChangeIDTag->setToolTip(tr("Give the shown sensor another ID tag"));
    window.mnuPrint->setEnabled(true);

    // The file commands read the sensor around their file dialogs: each is one bus job.
    const auto job = [this](const char* name, bool (*command)(frmMain&)) {
        return [this, name, command] {
            m_window.RunBusJob(this, QLatin1String(name), [this, command] { command(m_window); });
        };
    };
    connect(window.mnuSaveSettings, &QAction::triggered, this,
            job("save settings", &SettingsFileCommands::SaveSettings));
    connect(window.mnuRecallSettings, &QAction::triggered, this,
            job("recall settings", &SettingsFileCommands::RecallSettings));
    connect(window.mnuWriteSettingsFile, &QAction::triggered, this,
            job("write settings report", &SettingsFileCommands::WriteUserFriendlySettings));
    connect(window.mnuPrint, &QAction::triggered, this, &MainWindowCommands::PrintWindow);
    // The dialog runs the change as a job of its own; it must not open inside another job.
    connect(window.cmdChangeIDTag, &QPushButton::clicked, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("change ID tag"), [this] { ChangeIDTag(); });
    });

    // The window shows a sensor (or none) at the end of every start-up stage and on every pick
    // from the ID tag list; these run after the window's own handlers, so they see the result.
    connect(window.tmrStartUp, &QTimer::timeout, this, &MainWindowCommands::RefreshEnabled);
    connect(window.cboSensorID, &QComboBox::currentIndexChanged, this,
            &MainWindowCommands::RefreshEnabled);
    // A search or a selection that had to wait for the bus ends after the signals above.
    connect(&window.App().Bus(), &BusGuard::busyChanged, this, &MainWindowCommands::RefreshEnabled);
    connect(&window.Editor(), &ParameterEditor::editModeChanged, this,
            &MainWindowCommands::RefreshEnabled);
    RefreshEnabled();
}

void MainWindowCommands::RefreshEnabled() {
    Sensor* s = m_window.ShownSensor();
    const bool withFirmware = s && !s->BootloaderOnly() && !m_window.SearchPending();
    m_window.mnuSaveSettings->setEnabled(withFirmware);
    m_window.mnuRecallSettings->setEnabled(withFirmware);
    m_window.mnuWriteSettingsFile->setEnabled(withFirmware);
    // A new ID tag means a new search, which would throw an edit away.
    m_window.cmdChangeIDTag->setEnabled(withFirmware && !m_window.Editor().InEditMode() &&
                                        m_window.CurrentIDTag() != kUnchangeableIDTag);
}

void MainWindowCommands::PrintWindow() {
    RoutineLog log("frmMain.mnuPrint_Click");
    PrintThisForm(&m_window);
}

void MainWindowCommands::ChangeIDTag() {
    RoutineLog log("frmMain.cmdChangeIDTag_Click");
    Sensor* s = m_window.ShownSensor();
    if (!s || s->BootloaderOnly())
        return;
    frmChangeIDTag dialog(m_window);
    dialog.exec();
}
