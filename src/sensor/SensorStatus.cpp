/*
 * Reads the sensor's live status in one bus exchange and caches its parts in member fields. Each
 * accessor either refreshes that cache first or returns what the last refresh stored. Passing
 * update=true to several accessors in a row makes one exchange per call. A consistent snapshot
 * therefore comes from refreshing once and reading the rest with update=false.
 */
#include "link/BusProtocol.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"

namespace {

// The upper nibble of the flags byte picks the strength in quarters. Flags 0x38 give nibble 3, so
// 75. Nibble 0 and nibbles 5 to 15 give 0.
int32_t StrengthPercent(int flags) {
    switch (flags >> 4) {
    case 1:
        return 25;
    case 2:
        return 50;
    case 3:
        return 75;
    case 4:
        return 100;
    default:
        return 0;
    }
}
} // namespace

void Sensor::UpdateStatus() {
    RoutineLog log("Sensor.UpdateStatus");
    const ResponseBytes r = Exchange(BusProtocol::kStatus, 0, 0);
    const int flags = r.Byte(2);
    // The range is little-endian across bytes 3 and 4: byte 4 = 1 and byte 3 = 44 give 256 + 44 =
    // 300. The temperature is byte 5 as a raw count.
    m_range = r.Byte(4) * 256 + r.Byte(3);
    m_temperature = r.Byte(5);
    m_targetStrength = StrengthPercent(flags);
    // The low bits of the flags byte: bit 3 is target detected, bit 1 is the switch-mode output
    // and bit 0 is an active error; bit 2 is not read here.
    m_targetDetected = (flags & 0x08) != 0;
    m_switchModeOutput = (flags & 0x02) != 0;
    m_errorActive = (flags & 0x01) != 0;
}

int32_t Sensor::Range(bool update) {
    if (update)
        UpdateStatus();
    return m_range;
}

int32_t Sensor::Temperature(bool update) {
    if (update)
        UpdateStatus();
    return m_temperature;
}

int32_t Sensor::TargetStrength(bool update) {
    if (update)
        UpdateStatus();
    return m_targetStrength;
}

bool Sensor::TargetDetected(bool update) {
    if (update)
        UpdateStatus();
    return m_targetDetected;
}

bool Sensor::SwitchModeOutput(bool update) {
    if (update)
        UpdateStatus();
    return m_switchModeOutput;
}

bool Sensor::ErrorActive(bool update) {
    if (update)
        UpdateStatus();
    return m_errorActive;
}
