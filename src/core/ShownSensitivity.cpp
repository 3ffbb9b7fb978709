/*
 * Names the sensitivity preset shown for a set of parameters. It builds a partial scheme from the
 * parameters and looks that scheme up among the applicable presets. SchemeOfParameters fills only
 * the fields the model has, and ShownSensitivityName falls back to a fixed label when no preset
 * matches.
 */
#include "core/ShownSensitivity.h"

#include "sensitivity/SensitivityModule.h"

#include <array>

namespace {
// SetStaircase writes seven consecutive fields, so each ping's four levels and three times must
// sit contiguously in SchemeField, starting from its Thresh1. This check stops the build if the
// enum order changes.
static_assert(
    static_cast<int>(SchemeField::LpThresh4Time) - static_cast<int>(SchemeField::LpThresh1) == 6 &&
    static_cast<int>(SchemeField::SpThresh4Time) - static_cast<int>(SchemeField::SpThresh1) == 6);

// A staircase of four threshold levels and three step times: seven scheme fields in a row, from
// the first level's on.
void SetStaircase(SensitivityScheme& scheme, SchemeField first,
                  const std::array<int32_t, 4>& levels, const std::array<int32_t, 3>& times) {
    // Walks the enum as an integer. For example, starting from LpThresh1 the levels go to offsets
    // 0–3 and the times to offsets 4–6, ending at LpThresh4Time.
    int field = static_cast<int>(first);
    for (int32_t v : levels)
        scheme.SetField(static_cast<SchemeField>(field++), v);
    for (int32_t v : times)
        scheme.SetField(static_cast<SchemeField>(field++), v);
}
} // namespace

SensitivityScheme SchemeOfParameters(const EditedParameters& v, const ModelControls& c) {
    SensitivityScheme shown;
    // The long-ping staircase, blanking and gain switch time are always set; the short-ping fields
    // and transmit power are set only when the model has them.
    SetStaircase(shown, SchemeField::LpThresh1, v.thresh, v.threshTime);
    shown.SetLockOutLp(v.lockOutLp);
    shown.SetGainSwitchUsecLp(v.gainSwitchUsecLp);
    if (c.shortPing) {
        SetStaircase(shown, SchemeField::SpThresh1, v.spThresh, v.spThreshTime);
        shown.SetLockoutSpTemp1(v.lockoutSpTemp[0]);
        shown.SetLockoutSpTemp2(v.lockoutSpTemp[1]);
        shown.SetLockoutSpTemp3(v.lockoutSpTemp[2]);
        shown.SetGainSwitchUsecSp(v.gainSwitchUsecSp);
        shown.SetAlternateCrossovers(v.alternateCrossovers);
    }
    if (c.transmitPower)
        shown.SetXmit10V(v.xmit10V);
    return shown;
}

QString ShownSensitivityName(const SensitivitySchemes& applicable, const SensitivityScheme& shown,
                             const ModelControls& controls) {
    // An empty name means that no applicable preset matched.
    const QString name = FindMatchingSchemeName(applicable, shown);
    if (!name.isEmpty())
        return name;
    return controls.longPingGain ? QStringLiteral("Custom") : QStringLiteral("Invalid");
}
