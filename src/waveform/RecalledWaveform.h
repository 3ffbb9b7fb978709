#pragma once

#include "waveform/WaveformFile.h"
#include "waveform/WaveformTextExport.h"
#include "waveform/WaveformTrace.h"

#include <QString>
#include <cstdint>
#include <vector>

// What the viewer shows for a waveform file: the traces drawn as a capture of the file's sensor
// would be, the layout, and the heading.
struct RecalledWaveform {
    int32_t FileFormat = 0;
    WaveformSource Source;
    WaveformTraces Traces{};
    int32_t TabCount = 1;
    QString Model;
    QString SerialNumber;
    QString FirmwareVersion;
    QString UserDescription;
    QString OutputType; // "milliAmps" or "Volts"; binary files only
    QString Temperature;
    QString ManualTemperature;
    bool PresetTemperatureActive = false;
    QString Range;
    QString Sensitivity;
    QString Comments;
    // The sensor's EEPROM as the file keeps it (empty for a text file).
    std::vector<uint8_t> Eeprom;
};

// The viewer's content for a file. fahrenheit: the temperature unit the user chose, for the
// temperatures a binary file gives as counts.
//
// Binary files: identity from the model code and firmware; Plus when EEPROM 239 holds 254;
// thresholds, gain-switch times, capture window and range calibration from the EEPROM image; for
// a two-trace format-4 file the short ping's thresholds come from the built-in set when the
// model has one. Text files: the model code from the model's name, else the frequency class
// from the number of samples; the temperature count worked back from the temperature shown
// (20 °C when it does not read as one); no range calibration (the file does not keep it).
RecalledWaveform RecallWaveform(const WaveformFile& file, bool fahrenheit);

// The text export of a recalled file, with its comments.
WaveformTextExport TextExportOf(const RecalledWaveform& r);

// The frequency class a text file's trace came from when its model is not known, by its length.
int32_t ModelFreqForSampleCount(size_t samples);
