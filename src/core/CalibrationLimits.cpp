/*
 * Supplies the limits and factory values that output and temperature calibration may write, and
 * the texts of the calibration warning windows. ForOutput picks CalVal10V's range and default from
 * the firmware version and the output stage. Stepped and SteppedTemperatureCal add a button's step
 * in 64-bit arithmetic and clamp the sum into the field's range, so the value written stays inside
 * it.
 */
#include "core/CalibrationLimits.h"

#include <algorithm>

namespace CalibrationLimits {

namespace {
// Firmware 60 brought the 12-bit converter.
constexpr int32_t kTwelveBitFirmware = 60;
} // namespace

OutputCalibration ForOutput(int32_t fwVersion, bool currentOutput, bool dualXduc) {
    const QString name = QStringLiteral("CalVal10V");
    // Below firmware 60 the counts stop at 1023 (10 bits); from 60 on they reach 4095.
    if (fwVersion < kTwelveBitFirmware)
        return {{name, 900, 1023}, 935};
    if (!currentOutput)
        return {{name, 3482, 4095}, 3800};
    // The dual-transducer current stage needs a slightly higher count for the same 20 mA.
    return {{name, 3482, 4095}, dualXduc ? 3945 : 3885};
}

int32_t Stepped(const OutputCalibration& c, int32_t value, int32_t delta) {
    // The sum is taken in 64 bits so that a value near INT32_MAX plus a step cannot wrap before
    // the clamp. With the range 3482 to 4095, a value of 4090 plus kCoarseStep gives 4095.
    const int64_t wanted = static_cast<int64_t>(value) + delta;
    return static_cast<int32_t>(std::clamp(wanted, c.range.min, c.range.max));
}

FieldRange TemperatureCalRange() {
    return {QStringLiteral("TemperatureCal"), -128, 127};
}

int32_t SteppedTemperatureCal(int32_t value, int32_t delta) {
    const FieldRange r = TemperatureCalRange();
    // The same clamp is used for the signed byte: 120 plus 10 lands on 127, and -125 minus 10
    // lands on -128.
    return static_cast<int32_t>(std::clamp(static_cast<int64_t>(value) + delta, r.min, r.max));
}

QString OutOfRange(const FieldRange& range, int64_t value) {
    return QStringLiteral("%1 = %2 is outside %3 to %4")
        .arg(range.name)
        .arg(value)
        .arg(range.min)
        .arg(range.max);
}

QString WarningTitle(bool current) {
    return current ? QStringLiteral("Calibrate Current Warning")
                   : QStringLiteral("Calibrate Voltage Warning");
}

QString WarningText(bool current, bool switchMode) {
    return QStringLiteral("Warning - Calibrating the ") +
           (current ? QStringLiteral("current") : QStringLiteral("voltage")) +
           QStringLiteral(" will change the output ") +
           (switchMode ? QStringLiteral(" and select Linear Mode") : QString()) +
           QStringLiteral(" temporarily for the sensor which is on line.");
}

QString OutputText(int idTag, bool current) {
    return QStringLiteral("Sensor ") + QString::number(idTag) +
           (current ? QStringLiteral(" is outputting 20 mA.")
                    : QStringLiteral(" is outputting 10 Volts."));
}

} // namespace CalibrationLimits
