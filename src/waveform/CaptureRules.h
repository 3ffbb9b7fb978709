#pragma once

#include <QString>
#include <cstdint>

// Some early firmware leaves its outputs in a state of the capture after handing over a
// waveform; those sensors are restarted once the capture is complete.
bool RestartsAfterCapture(const QString& model, int32_t fwVersion);
