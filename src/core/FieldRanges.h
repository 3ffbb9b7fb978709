#pragma once

#include "core/EditedParameters.h"
#include "core/ModelControls.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// What each EEPROM field the main window programs can hold. The edit limits (EditLimits) say
// what the window lets a user choose; these ranges say what the sensor can keep at all, and
// they hold for every value, whether typed, recalled from a file or read from the sensor.
struct FieldRange {
    QString name; // the sensor property or settings-file label, e.g. "Thresh1"
    int64_t min = 0;
    int64_t max = 0;
    bool Holds(int64_t value) const { return value >= min && value <= max; }
};

namespace FieldRanges {
// A sensor's threshold table has this many entries; an index names one of them.
inline constexpr int32_t kThresholdIndexCount = 20;

// The field a settings-file address fills (see SettingsFileReader.h for the pseudo-addresses
// 257 to 261); nullopt for the user description and for addresses the window does not take.
std::optional<FieldRange> ForRecalledAddress(int address);

// "Recalled Thresh1 [30] = 200 is outside 0 to 19"
QString RecalledOutOfRange(int address, const FieldRange& range, int64_t value);

// Every value WriteAllSensorParameters writes for a model with these controls, checked against
// its field; one line per value that does not fit ("Thresh1 = 200 is outside 0 to 19"), in
// programming order. Empty when everything fits.
QStringList OutOfRange(const EditedParameters& values, const ModelControls& controls);
} // namespace FieldRanges
