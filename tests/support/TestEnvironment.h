#pragma once

#include <QString>

// Every test program runs with its own settings store and data folders in a temporary folder, so
// no test reads or changes the user's stored selections or ~/Ondo.
namespace TestEnvironment {
void Install();
// The temporary root of this test program (data folders live below it).
QString Root();
// Empties the settings store (section by section as QSettings sees it), all but the shortened
// waits: the frame spacing and the Getting Started window's pauses (TestEnvironment.cpp).
void ClearSettings();

// The window and kesta-cli read their frame spacing from the settings store. Test programs
// lower it to QuickFrameSpacingMs(): the simulated bus answers at once, and the sensors' 10 ms
// would be most of the suite's time. Tests of timing rules, of faults and of several sensors
// sharing the bus use the sensors' spacing (SetFrameSpacingMs(10)) before they open a window or
// start kesta-cli; it holds until the next ClearSettings.
// 1 ms, or KESTA_TEST_FRAME_SPACING_MS (10 shows what the lowered spacing saves).
int QuickFrameSpacingMs();
void SetFrameSpacingMs(int ms);
} // namespace TestEnvironment
