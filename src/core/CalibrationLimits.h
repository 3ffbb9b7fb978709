#pragma once

#include "core/FieldRanges.h"

#include <QString>
#include <cstdint>

// What the output and temperature calibration may write. CalVal10V is the count the sensor
// drives its analog output with at full scale (10 V or 20 mA); the usable counts and the factory
// value depend on the sensor's converter (10 bits before firmware 60, 12 bits from 60) and its
// output stage. TemperatureCal is a signed one-byte correction.
namespace CalibrationLimits {

struct OutputCalibration {
    FieldRange range;         // "CalVal10V" with the sensor's minimum and maximum
    int32_t defaultValue = 0; // what Restore Default writes
};

OutputCalibration ForOutput(int32_t fwVersion, bool currentOutput, bool dualXduc);

// The buttons' two step sizes.
inline constexpr int32_t kCoarseStep = 10;
inline constexpr int32_t kFineStep = 1;

// value + delta kept inside the sensor's range, however often the user presses the button (a
// value read outside the range, from an older unit, lands on the nearer end).
int32_t Stepped(const OutputCalibration& c, int32_t value, int32_t delta);

// The one-byte signed field TemperatureCal.
FieldRange TemperatureCalRange();
int32_t SteppedTemperatureCal(int32_t value, int32_t delta);

// "CalVal10V = 5000 is outside 3482 to 4095"
QString OutOfRange(const FieldRange& range, int64_t value);

// Texts of the warning and calibration windows; `current` for a current-output sensor.
QString WarningTitle(bool current);
QString WarningText(bool current, bool switchMode);
QString OutputText(int idTag, bool current);

} // namespace CalibrationLimits
