/*
 * Sends the maintenance unlock command only when the given access code equals the maintenance
 * code. The start and end log lines are written whether or not the command is sent.
 */
#include "core/Maintenance.h"

#include "base/DiagnosticLog.h"
#include "core/AccessCodes.h"
#include "link/BusProtocol.h"
#include "link/SensorCommunication.h"

void SendMaintenanceCommand(SensorCommunication& link, const QString& accessCode, uint8_t idTag) {
    LogDiagnostic(QStringLiteral("OndoModule.SendMaintenanceCommand - start"));
    if (accessCode == AccessCodes::MaintenanceCode())
        link.SendCommand(idTag, BusProtocol::kMaintenance, BusProtocol::kMaintenanceKey, 0);
    LogDiagnostic(QStringLiteral("OndoModule.SendMaintenanceCommand - end"));
}
