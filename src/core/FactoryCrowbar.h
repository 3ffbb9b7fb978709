#pragma once

#include "core/EepromImageProgrammer.h"

// The factory's fixed parameter set that puts a sensor back into a known state (the "crowbar"),
// in the order it is written: calibration and short-ping values first, then the long-ping and
// output values. Yes/no properties are 0 and 1.
QList<PropertyValue> CrowbarValues();
