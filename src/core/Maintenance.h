#pragma once

#include <QString>
#include <cstdint>

class SensorCommunication;

// Unlocks a sensor's protected EEPROM writes: command 126 (38, 0) without reading an answer, sent
// only when the access code is the maintenance code; any other code sends nothing.
void SendMaintenanceCommand(SensorCommunication& link, const QString& accessCode, uint8_t idTag);
