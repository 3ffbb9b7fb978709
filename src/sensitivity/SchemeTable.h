#pragma once

#include "sensitivity/SensitivitySchemes.h"

// Replaces master with the fixed table of 72 sensitivity presets, keys 1 to 72 in key order.
void BuildSensitivitySchemes(SensitivitySchemes& master);
