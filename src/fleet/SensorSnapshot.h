#pragma once

#include "sensor/OndoModule.h"

#include <QString>
#include <array>
#include <cstdint>

class Sensor;

// One sensor as one read left it: its identity answer and all 256 EEPROM bytes. Everything a
// backup, a comparison or a restore says of a sensor is derived from this, never read twice.
struct SensorSnapshot {
    uint8_t idTag = 0;
    int32_t sensorCode = 0;
    int32_t fwVersion = 0;
    std::array<uint8_t, 256> image{};

    // The capabilities the window derives for this sensor (Plus from the image where the
    // firmware keeps it there).
    SensorDependentValues Record() const;
    int64_t SerialNumber() const;
    int64_t PartNumber() const;
};

// Identity (asked once; the search usually has it already) and the whole EEPROM in one pass.
// Link errors go to the caller.
SensorSnapshot TakeSnapshot(Sensor& sensor);
