#pragma once

#include <QString>

// The factory keyword and the maintenance access code are settings ("Access" section), not
// constants in the program, so a site can change them; their defaults are the long-standing
// values that existing scripts and the firmware tool expect.
namespace AccessCodes {
QString FactoryCode();
QString MaintenanceCode();
} // namespace AccessCodes
