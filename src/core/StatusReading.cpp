/*
 * Takes one status reading from a sensor and turns it into the output text the window shows.
 */
#include "core/StatusReading.h"

#include "core/DisplayTables.h"
#include "sensor/Sensor.h"

StatusReading ReadStatus(Sensor& s) {
    StatusReading r;
    r.targetDetected = s.TargetDetected(true);
    r.range = s.Range(false);
    r.temperature = s.Temperature(false);
    r.targetStrength = s.TargetStrength(false);
    r.switchOutput = s.SwitchModeOutput(false);
    r.errorActive = s.ErrorActive(false);
    // The error byte is fetched only while an error is flagged; otherwise errors stays 0.
    if (r.errorActive)
        r.errors = s.Errors();
    return r;
}

QString OutputText(const StatusReading& r, const OutputSettings& o) {
    // In switch mode, an inactive switch gives 0 and an active switch without a target gives 10.
    // An active switch with a target gives 20 for current output and 10 for voltage output.
    if (o.switchMode) {
        if (!r.switchOutput)
            return QStringLiteral("0");
        if (!r.targetDetected)
            return QStringLiteral("10");
        return o.currentOutput ? QStringLiteral("20") : QStringLiteral("10");
    }
    const QString picture = QStringLiteral("##0.00");
    // The settings are in mV or µA, so dividing by 1000 gives V or mA; for example, 4000 µA shows
    // as "4.00".
    if (!r.targetDetected)
        return DisplayTables::FormatNumber(o.noEchoOutput / 1000.0, picture);
    const double out =
        DisplayTables::LinearOutput(r.range, o.range1, o.output1, o.range2, o.output2);
    return DisplayTables::FormatNumber(out / 1000.0, picture);
}
