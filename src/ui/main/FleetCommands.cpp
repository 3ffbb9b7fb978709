/*
 * Adds three bus-wide entries under the Tools menu and opens the matching modal window for each.
 * Each entry waits through WhenBusFree until no bus job runs, then opens frmBusBackup or
 * frmBackupCompare; frmBackupCompare is told whether to restore.
 */
#include "ui/main/FleetCommands.h"

#include "ui/main/frmBackupCompare.h"
#include "ui/main/frmBusBackup.h"
#include "ui/main/frmMain.h"

#include <QMenu>
#include <QMenuBar>

FleetCommands::FleetCommands(frmMain& main) : QObject(&main), m_main(main) {
    // The Tools menu is found by its object name, and the entries go after a new separator at its
    // end.
    QMenu* tools = main.menuBar()->findChild<QMenu*>(QStringLiteral("mnutopTools"));
    tools->addSeparator();
    const auto entry = [tools](const char* name, const QString& caption) {
        QAction* a = tools->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuBusBackup = entry("mnuBusBackup", tr("Bus &Backup..."));
    mnuCompareBackup = entry("mnuCompareBackup", tr("Compare &with Backup..."));
    mnuRestoreBackup = entry("mnuRestoreBackup", tr("Restore from Bac&kup..."));
    // The windows run bus jobs of their own: they open only once the bus is free.
    connect(mnuBusBackup, &QAction::triggered, this, [this] {
        m_main.WhenBusFree(this, QStringLiteral("bus backup window"),
                           [this] { frmBusBackup(m_main).exec(); });
    });
    // Compare and restore share one lambda; only the restore flag passed to frmBackupCompare
    // differs.
    const auto compare = [this](bool restore) {
        m_main.WhenBusFree(this, QStringLiteral("backup comparison window"),
                           [this, restore] { frmBackupCompare(m_main, restore).exec(); });
    };
    connect(mnuCompareBackup, &QAction::triggered, this, [compare] { compare(false); });
    connect(mnuRestoreBackup, &QAction::triggered, this, [compare] { compare(true); });
}
