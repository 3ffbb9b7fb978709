#pragma once

// A support bundle as a scenario: the customer's bus put back together from what the program
// read off it (`kesta-sim --bundle FILE`, or `bundle FILE` on the control channel).

#include "Scenario.h"

#include <QString>

namespace kestasim {

// Reads and checks the bundle (see src/bundle/archive) and makes a scenario of its sensors: the
// same ID tags, codes, firmware, Plus, serial and part numbers and all 256 EEPROM bytes; each
// target where the sensor last reported it, with its strength and air temperature, and where a
// waveform was bundled an echo as high as the strongest one it shows. False with the reason.
bool LoadBundleScenario(const QString& path, Scenario* out, QString* error);
bool BundleScenario(const QByteArray& archive, Scenario* out, QString* error);

} // namespace kestasim
