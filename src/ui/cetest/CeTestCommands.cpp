/*
 * Hooks the CE test into the main window. The Tools menu entry and the factory window's opener
 * both queue ShowCeTest through WhenBusFree under the same label. The menu entry is shown only in
 * factory mode. It is enabled only while no search is pending and the last search found sensors.
 * That enabled state is recomputed on each start-up timer tick, on each bus busy change, and once
 * at construction.
 */
#include "ui/cetest/CeTestCommands.h"

#include "core/RunOptions.h"
#include "sensor/RoutineLog.h"
#include "ui/cetest/frmCeTest.h"
#include "ui/factory/FactoryCommands.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QTimer>

CeTestCommands::CeTestCommands(frmMain& window, FactoryCommands& factory)
    : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("CeTestCommands"));
    window.mnuCeTest->setVisible(Options().factoryMode);
    connect(window.mnuCeTest, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("CE test window"), [this] { ShowCeTest(); });
    });
    factory.SetCeTestOpener([this] {
        m_window.WhenBusFree(this, QStringLiteral("CE test window"), [this] { ShowCeTest(); });
    });
    connect(window.tmrStartUp, &QTimer::timeout, this, &CeTestCommands::RefreshEnabled);
    connect(&window.App().Bus(), &BusGuard::busyChanged, this, &CeTestCommands::RefreshEnabled);
    RefreshEnabled();
}

void CeTestCommands::RefreshEnabled() {
    // The test runs over the sensors a search found.
    m_window.mnuCeTest->setEnabled(Options().factoryMode && !m_window.SearchPending() &&
                                   !m_window.App().Found().isEmpty());
}

// ShowCeTest runs later than the trigger, so it rechecks factory mode and whether the main window
// is closing. The inner block destroys the dialog before the redisplay. Closing is checked again
// because the main window may have started to close while the modal dialog ran, as WriteSettings
// does when the settings cannot be written.
void CeTestCommands::ShowCeTest() {
    RoutineLog log("frmMain.mnuCeTest_Click");
    if (!Options().factoryMode || m_window.Closing())
        return;
    {
        frmCeTest window(m_window);
        window.exec();
    }
    // Every sensor now holds the test configuration: show what the shown one holds.
    if (!m_window.Closing())
        m_window.RedisplayShownSensor();
}
