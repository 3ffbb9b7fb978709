/*
 * Picks factory defaults for a part number and turns them into what the window shows.
 * LoadDefaultsForSensor takes the first eight characters of the part number text and finds the
 * last table row whose patterns contain them. It builds that row's record from values shared by
 * every row plus the row's own ranges, outputs and timing. The digital output bits are then split
 * into separate states. A failed search yields row 0, which RowData does not find, so the caller
 * gets the not-found message.
 */
#include "params/FactoryDefaults.h"

#include "base/DiagnosticLog.h"
#include "params/FactoryDefaultsTable.h"
#include "params/PartNumberText.h"

#include <QCoreApplication>

namespace {

// Linear search by row number; nullptr when no row carries it, as for row 0.
const DefaultsRow* RowData(int row) {
    for (const DefaultsRow& r : DefaultsRows())
        if (r.row == row)
            return &r;
    return nullptr;
}

} // namespace

int FindDefaultsRow(const QString& prefix) {
    int found = 0;
    for (const DefaultsRow& r : DefaultsRows()) {
        if (QLatin1String(r.patterns).contains(prefix)) {
            found = r.row; // keep going: a later row overrides an earlier one
            // Pending events only run when an application object exists, so this also runs without
            // one.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
    }
    return found;
}

QString DefaultsPatternText(int row) {
    const DefaultsRow* r = RowData(row);
    return r ? QLatin1String(r->patterns) : QString();
}

std::optional<DefaultSettings> DefaultsForRow(int row) {
    const DefaultsRow* r = RowData(row);
    if (!r)
        return std::nullopt;
    // userDescription stays empty because no row supplies one.
    DefaultSettings d;
    // Shared by every row.
    d.selfHeatAdjDisabled = 0;
    d.outputMode = 0;
    d.digitalOutputs = 0;
    d.hysteresis = 5;
    d.averageLength = 0;
    d.averageType = 1;
    d.noEchoTimeout = 1;
    d.triggerMode = 0;
    d.temperatureCompensation = 0;
    d.minRangeEnabled = 1;
    d.spare1 = 0;
    d.spare2 = 0;
    // From the row.
    d.range1 = r->range1;
    d.range2 = r->range2;
    d.output1 = r->output1;
    d.output2 = r->output2;
    d.noEchoOutput = r->noEchoOutput;
    d.manualTemperature = r->manualTemperature;
    d.pingInterval = r->pingInterval;
    // Setpoints and the user maximum range start at the analog span's ends.
    d.closeSetpoint = r->range1;
    d.farSetpoint = r->range2;
    d.userMaxRange = r->range2;
    return d;
}

DisplayDefaults ToDisplayDefaults(const DefaultSettings& record) {
    DisplayDefaults shown;
    shown.values = record;
    const int32_t bits = record.digitalOutputs;
    shown.closeState = (bits & 0x10) != 0;
    shown.farState = (bits & 0x02) != 0;
    shown.noEchoState = (bits & 0x01) != 0;
    // Bit 3 wins over bit 2. For example, 0x0C gives 2, 0x04 gives 1, and 0x13 gives close, far
    // and no-echo set with mid zone 0.
    shown.midZone = (bits & 0x08) ? 2 : ((bits & 0x04) ? 1 : 0);
    return shown;
}

bool LoadDefaultsForSensor(int64_t storedPartNumber, DisplayDefaults& defaults,
                           const std::function<void(const QString&)>& message) {
    LogDiagnostic(QStringLiteral("DefaultSettingsModule.LoadDefaultsForSensor - start"));
    const QString text = PartNumberText(storedPartNumber);
    // An unavailable part number maps to row 0 without searching.
    const int row = text == kPartNumberUnavailable ? 0 : FindDefaultsRow(text.left(8));
    const std::optional<DefaultSettings> record = DefaultsForRow(row);
    if (!record) {
        if (message)
            message(kPartNumberNotFoundForDefaults);
        LogDiagnostic(QStringLiteral("DefaultSettingsModule.LoadDefaultsForSensor - end"));
        return false;
    }
    defaults = ToDisplayDefaults(*record);
    LogDiagnostic(QStringLiteral("DefaultSettingsModule.LoadDefaultsForSensor - end"));
    return true;
}
