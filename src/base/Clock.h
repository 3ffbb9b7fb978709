#pragma once

#include <cstdint>

// The program's millisecond clock: milliseconds since the process started, plus one, so that a
// reading is never 0 (a stopwatch uses 0 for "not running").
int32_t ClockMs();
