#pragma once

#include "sensitivity/SensitivitySchemes.h"

#include <QString>
#include <cstdint>

// Choosing and recognising sensitivity presets for one sensor. The sensor is given by the
// values the rules read (its maker model name, firmware version and Plus capability), so the
// rules run the same for a sensor on line and for a recalled file.

inline const QString kSensitivityProblemTitle = QStringLiteral("Sensitivity Problem");

// A new list of copies of the master schemes that apply: the model name is a substring of
// ModelNames, the firmware satisfies FWVersions and the Plus capability equals PlusEnabled.
// Copies are keyed 1, 2, ... in master order and keep the master's Name and Key.
SensitivitySchemes BuildApplicableSchemes(const SensitivitySchemes& master, const QString& model,
                                          int32_t firmwareVersion, bool plusEnabled);

// True when firmwareVersion satisfies one item of the ";"-separated list ("1-39", "60+", "7").
// An item that does not read as whole numbers shows the "Sensitivity Problem" box and the list
// counts as not satisfied.
bool FwVerMatch(int32_t firmwareVersion, const QString& versionList);

// The first scheme named exactly name (letter case counts), or nullptr.
const SensitivityScheme* FindSchemeByName(const SensitivitySchemes& applicable,
                                          const QString& name);

// True when no numeric field differs; a field that is -1 on either side does not count.
bool SchemesEqual(const SensitivityScheme& a, const SensitivityScheme& b);

// Name of the last scheme in the list that SchemesEqual the given one; empty when none does.
QString FindMatchingSchemeName(const SensitivitySchemes& applicable,
                               const SensitivityScheme& scheme);
