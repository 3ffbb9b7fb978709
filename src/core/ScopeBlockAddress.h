#pragma once

#include "core/RawEepromWrite.h"

#include <QString>
#include <cstdint>
#include <optional>

// The factory scope capture tells the sensor how many blocks to send by writing the count to the
// address typed in the one-byte write box. The sensor's stop-after-block address is not one of
// its named parameters, so a box still holding the address of one (239 after the Plus marker,
// 5 after a RangeCal poke) would overwrite a setting with a block count.

// The firmware name of the parameter (or the Plus marker) whose bytes include address on a
// sensor with this code and firmware; empty when no named parameter lives there. A code without
// a name list is judged against every catalogue entry.
QString NamedParameterAt(int32_t address, int32_t sensorCode, int32_t firmwareVersion);

// Refuses, before any frame, an empty address box or one naming a parameter of that firmware.
// Other faults of the typed address are left to the one-byte write tool's own checks.
std::optional<RawWriteRefusal>
CheckStopAfterBlockAddress(const QString& addressText, int32_t sensorCode, int32_t firmwareVersion);
