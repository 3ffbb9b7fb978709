#pragma once

#include "core/EditedParameters.h"
#include "core/ModelControls.h"
#include "sensitivity/SensitivityScheme.h"
#include "sensitivity/SensitivitySchemes.h"

#include <QString>

// Which sensitivity preset the main window names for a sensor's settings. The window and the
// command-line tool's text waveform files both name it through here, so they agree.

// The settings a preset is compared on: the long ping's, the short ping's where the model has
// one, the transmit power where the model has it; every other field stays out of the comparison.
SensitivityScheme SchemeOfParameters(const EditedParameters& values, const ModelControls& controls);

// The name the window's sensitivity list shows: the matching preset of the applicable list, else
// "Custom", or "Invalid" for a model whose long-ping gain cannot be set.
QString ShownSensitivityName(const SensitivitySchemes& applicable, const SensitivityScheme& shown,
                             const ModelControls& controls);
