#pragma once

#include "core/EditedParameters.h"
#include "params/SettingsFileReader.h"
#include "sensor/OndoModule.h"

#include <QList>
#include <QStringList>

// A recalled settings file meeting the values to program, without a window: the command-line
// tool programs what the main window would program after the same recall.
namespace RecalledParameters {
// One line per recalled number its field cannot hold ("Recalled Thresh1 [30] = 200 is outside
// 0 to 19"). A file with any is recalled not at all: half a recall would mix two set-ups.
QStringList OutOfRange(const QList<RecalledSetting>& settings);

// Puts the recalled values into `values` (the sensor's units) as the window's edit fields take
// them: yes/no bytes by their lowest bit, the averaging index by its low four bits, the
// temperature through the window's tenth-of-a-degree text, the bits of the digital outputs and
// the mid-zone position into DigOuts. Times need a known frequency class; the manual-blanking
// box and addresses the window has no field for are left alone. Returns one note per value that
// is written other than the file has it.
QStringList Apply(EditedParameters& values, const QList<RecalledSetting>& settings,
                  const SensorDependentValues& record, bool fahrenheit);
} // namespace RecalledParameters
