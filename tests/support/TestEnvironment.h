#pragma once

#include <QString>

// Every test program runs with its own settings store and data folders in a temporary folder, so
// no test reads or changes the user's stored selections or ~/Ondo.
namespace TestEnvironment {
void Install();
// The temporary root of this test program (data folders live below it).
QString Root();
// Empties the settings store (section by section as QSettings sees it).
void ClearSettings();
} // namespace TestEnvironment
