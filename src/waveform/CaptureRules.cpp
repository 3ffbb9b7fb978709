/*
 * Tells whether a model and firmware pair is restarted after capture. The table lists exact pairs,
 * so another firmware of a listed model, or a model name differing in any character, gives false.
 */
#include "waveform/CaptureRules.h"

namespace {
struct ModelFirmware {
    const char* model;
    int32_t fwVersion;
};
// clang-format off
constexpr ModelFirmware kRestartedAfterCapture[] = {
    {"X-510/210", 4},
    {"X-510/95",  3},
    {"X-510/150", 3},
    {"X-511/140", 1},
    {"X-520/95",  2},
    {"X-530/210", 3},
    {"X-530/95",  2},
};
// clang-format on
} // namespace

bool RestartsAfterCapture(const QString& model, int32_t fwVersion) {
    for (const ModelFirmware& row : kRestartedAfterCapture)
        if (model == QLatin1String(row.model) && fwVersion == row.fwVersion)
            return true;
    return false;
}
