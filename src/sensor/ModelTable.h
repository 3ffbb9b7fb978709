#pragma once

#include <QString>
#include <cstdint>

// What a model code says about a sensor. Identification of a live sensor and the recall of a
// stored code (settings and waveform files) both read this one table, so they cannot disagree.
struct ModelRow {
    int32_t sensorCode;
    const char* model;
    int32_t modelFreq; // the 160 kHz models run as 150: every 150 rule applies to them
    int32_t nSecPerT1Tick;
    bool currentOutput;
    bool commOnlyOutput;
    bool lowVoltage;
    bool dualXduc;
};

namespace ModelTable {
// The row for a code, or nullptr when the code is not a known model.
const ModelRow* Find(int32_t sensorCode);

// The reseller's name for a model, "Unknown" when none applies. Firmware 60 to 68 always counts
// as Plus here: those versions shipped the Plus feature set without the EEPROM marker.
QString ResellerName(int32_t sensorCode, int32_t fwVersion, bool plusEnabled);
} // namespace ModelTable
