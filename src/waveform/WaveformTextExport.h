#pragma once

#include "waveform/WaveformTrace.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class Settings;

// The waveform text file: a capture for people and other tools (not read back). Values are in
// the sensor's own units, every number in plain decimal digits.
struct WaveformTextExport {
    QString Model;
    int32_t SensorCode = 0;
    int32_t FWVersion = 0;
    QString Comments;
    double TemperatureValue = 0.0;
    // The sensor's EEPROM, address 0 first. Parameters it does not reach (all of them for an
    // empty image, those beyond 127 for a 128-byte one) are left out.
    std::vector<uint8_t> Eeprom;
    int32_t TabCount = 1;
    WaveformTraces Traces{};
};

// The file's bytes, lines ended by CR LF; `path` is the file's own full path, which line 1
// names; `catalogue` gives the parameters and their order.
QByteArray WaveformTextExportBytes(const WaveformTextExport& data, const Settings& catalogue,
                                   const QString& path);
