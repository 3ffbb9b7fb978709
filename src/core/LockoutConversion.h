#pragma once

#include <QString>
#include <cstdint>
#include <variant>

// The factory bench's lock-out tools take people's units and program the sensor's own: the
// long-ping lock-out in microseconds becomes Timer1 ticks of the sensor's transducer frequency
// (800, 400 or 200 ns a tick), the lock-out enable temperature in degrees Celsius becomes the
// raw A/D count of the sensor's temperature circuit. A value that does not fit the field is
// refused with the reason, never cut down to one that does.
namespace LockoutConversion {
// Ticks for microseconds on a sensor with this tick length, rounded; refused outside 0..65535.
std::variant<int32_t, QString> LockoutTicks(const QString& microseconds, int32_t nSecPerT1Tick);
// The count for degrees Celsius, rounded; refused outside 0..255.
std::variant<int32_t, QString> EnableTemperatureCount(const QString& celsius, bool lowVoltage);
// Within one tick either way of what was written: the sensor may round the stored lock-out.
bool LockoutReadBackPasses(int32_t written, int32_t readBack);
} // namespace LockoutConversion
