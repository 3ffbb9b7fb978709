#pragma once

#include <QObject>

class QAction;
class frmMain;

// The bus-wide entries of the Tools menu: Bus Backup, Compare with Backup and Restore from
// Backup. Each window opens once the bus is free and runs its own jobs through the bus guard.
class FleetCommands : public QObject {
    Q_OBJECT
public:
    explicit FleetCommands(frmMain& main);

    QAction* mnuBusBackup;
    QAction* mnuCompareBackup;
    QAction* mnuRestoreBackup;

private:
    frmMain& m_main;
};
