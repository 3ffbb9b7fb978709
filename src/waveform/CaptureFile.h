#pragma once

#include "waveform/WaveformFile.h"
#include "waveform/WaveformTextExport.h"
#include "waveform/WaveformTrace.h"

#include <QString>
#include <functional>
#include <optional>

class Sensor;

// Saving a capture, as the viewer and the command-line tool both do: the file format the
// sensor's firmware and model call for, with what that format needs read from the sensor at the
// moment of saving.

// The capture on show.
struct ShownCapture {
    WaveformSource Source;
    QString Model;
    int32_t TabCount = 1;
    int32_t ShownTrace = 0; // the one trace a text file keeps
    WaveformTraces Traces{};
    QString Comments;
};

// The main window's values for a text file; asked only when the format is text. Link errors go
// to the caller.
using WindowFieldsSource = std::function<WaveformTextFields(Sensor&)>;

// Why no data file can hold a capture of this sensor, known before the capture is taken: the
// binary format its firmware and model call for cannot hold its frequency class. nullopt when a
// data file can hold it.
std::optional<QString> DataFileRefusal(const WaveformSource& source);

// The file of a capture: formats 4 and 5 read the sensor's EEPROM now (128 or 256 bytes);
// format 3 asks `windowFields`. nullopt (and *why) when the capture does not fit its format (a
// frequency class the binary formats cannot hold, a trace of another length). Link errors go
// to the caller.
std::optional<WaveformFile> CaptureWaveformFile(Sensor& sensor, const ShownCapture& capture,
                                                const WindowFieldsSource& windowFields,
                                                QString* why = nullptr);

// The text export of a capture: the sensor's 256-byte EEPROM is read now for the parameter
// lines. Link errors go to the caller.
WaveformTextExport CaptureTextExport(Sensor& sensor, const ShownCapture& capture);
