#pragma once

#include "sensitivity/ThresholdSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// Waveform data files: a capture with the identity and settings of the sensor it came from and
// the user's comments, to be examined later without the sensor. Three formats exist, chosen by
// firmware and model: 5 and 4 are binary (the sensor's EEPROM image travels along), 3 is text
// (the main window's values as it showed them). Older program versions wrote and read the same
// bytes, so every offset and every line here is fixed.
namespace WaveformFileFormat {
inline constexpr int32_t kText = 3;
inline constexpr int32_t kImage128 = 4;
inline constexpr int32_t kImage256 = 5;
} // namespace WaveformFileFormat

// The format a capture of this sensor is saved in.
int32_t ChooseWaveformFileFormat(int32_t fwVersion, int32_t sensorCode);

// Samples per stored trace of the binary formats (1680 at 95 kHz, 800 at 150 kHz); 0 for a
// frequency class they cannot hold.
int32_t BinaryTraceLength(int32_t modelFreq);

// What a text (format 3) file records besides the waveform: the main window's values as it
// showed them for the sensor. Texts are kept as shown; numbers in the sensor's units.
struct WaveformTextFields {
    QString serialNumber;
    QString model;
    bool presetTemperatureActive = false;
    QString presetTemperature;
    QString temperature;
    QString temperatureUnits; // "Deg. C" or "Deg. F": readers look for "DEG. F"
    QString userSpecMaxRange;
    QString repRate;
    ThresholdSet thresholds; // the long ping's, as the sensor holds them
    QString userDescription;
    QString range;
    QString rangeUnits;
    QString softwareVersion;
    int32_t firmwareVersion = 0;
    bool switchMode = false;
    int32_t range1 = 0; // 1/128 inch
    int32_t range2 = 0;
    bool currentOutput = false; // "microamps" rather than "millivolts"
    int32_t output1 = 0;
    int32_t output2 = 0;
    int32_t noTargetOutput = 0;
    int32_t closeSetpoint = 0;
    int32_t farSetpoint = 0;
    int32_t nearOutputIndex = 0;
    int32_t midOutputIndex = 0;
    int32_t farOutputIndex = 0;
    int32_t noEchoOutputIndex = 0;
    int32_t userMaxRange = 0;
    QString hysteresis;
    int32_t triggerModeIndex = 0;
    int32_t averageTypeIndex = 0;
    int32_t averageSamplesIndex = 0;
    QString noEchoTimeout;
    QString sensitivityScheme;
    int32_t selfHeatingCorrection = 0;
    int32_t calVal10V = 0;
    int32_t lockOutLp = 0;
    int32_t enableErrors = 0;
    int32_t errors = 0;

    bool operator==(const WaveformTextFields&) const = default;
};

// One waveform file's content, as stored.
struct WaveformFile {
    int32_t Format = 0;
    int32_t SensorCode = 0; // binary formats
    int32_t FWVersion = 0;  // binary formats; text files keep theirs in Text
    // The sensor's EEPROM, address 0 first: 256 bytes (format 5) or 128 (format 4).
    std::vector<uint8_t> Eeprom;
    // The raw temperature count of the capture. Binary files store it rounded half up; a text
    // file stores the temperature as the window showed it (see RecalledWaveform).
    double TemperatureValue = 0.0;
    // Traces as stored: four (format 5: short low, short high, long low, long high gain), one or
    // two (format 4), or the shown trace (format 3). Bytes 0 to 255.
    std::vector<std::vector<uint8_t>> Traces;
    QString Comments;
    WaveformTextFields Text; // format 3 only

    bool operator==(const WaveformFile&) const = default;
};

// The file's bytes. Fails (nullopt, *why says what) when the content does not fit its format: a
// binary format for a frequency class it cannot hold, traces of the wrong length or count, a
// sample outside 0 to 255, an EEPROM image of the wrong size, too long comments. `path` is the
// file's own full path, which a text file's first line names.
std::optional<QByteArray> WaveformFileBytes(const WaveformFile& file, const QString& path,
                                            QString* why = nullptr);

// The content of a file's bytes, any format (the first byte tells 4 and 5; anything else is read
// as text). Nothing is read from a binary file before its length and model code are known to
// fit. nullopt when the bytes are not a waveform file of any format. Details that do not stop
// the file being drawn are mended rather than refused (NUL characters in the comments dropped, a
// text file's threshold or sample outside 0 to 255 held to it); *notes says what was mended.
std::optional<WaveformFile> ParseWaveformFile(const QByteArray& bytes, QString* why = nullptr,
                                              QStringList* notes = nullptr);

// True when the bytes begin as a binary (format 4 or 5) file but end before its samples do: a
// file cut off in copying rather than one of another kind.
bool BinaryFileCutShort(const QByteArray& bytes);
