#pragma once

#include "waveform/WaveformFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Waveform files on disk.

// The name a chosen data-file name is saved under: ".plot" appended when it has no extension.
QString DataFilePath(const QString& chosen);
// The name a text export is saved under: ".txt" appended unless it already ends in ".txt" in any
// letter case (even when it has another extension).
QString TextExportPath(const QString& chosen);

// Writes the bytes so that an existing file is replaced only once the new one is complete: a
// failure leaves it as it was, and a shorter file never keeps an old file's tail. True only
// when the file then reads back byte for byte.
bool SaveFileBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The bytes of a file no waveform file could be bigger than; nullopt (and *error) when it
// cannot be read or is too big.
std::optional<QByteArray> ReadWaveformFileBytes(const QString& path, QString* error = nullptr);

// What the viewer says of a file it cannot show, given the bytes read from it (none when it
// could not be read): a file whose first byte marks a binary format is named as the product
// family's data file, anything else as a text data file.
QString CannotInterpretMessage(const QString& path, const QByteArray& bytes);

// Reads and parses a waveform file of any format.
std::optional<WaveformFile> LoadWaveformFile(const QString& path, QString* why = nullptr);
