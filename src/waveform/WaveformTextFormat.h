#pragma once

#include "waveform/WaveformFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The text waveform file (format 3) and the comment tail of the binary formats. Text is stored
// one byte per character (ISO 8859-1; a character it lacks becomes "?"), line breaks in the
// comments as CR LF, as the program's older versions wrote them.

// The comments as the tail of a binary file. Fails when they are longer than a file may carry.
std::optional<QByteArray> CommentBytes(const QString& comments, QString* why);
// A binary file's tail as comments. Fails when it cannot be comments: too long, or holding a
// zero byte.
std::optional<QString> CommentText(const QByteArray& tail, QString* why,
                                   QStringList* notes = nullptr);

// A format-3 file: the header lines of file.Text, the comments, and file.Traces[0], one sample
// per line.
std::optional<QByteArray> TextFormatBytes(const WaveformFile& file, const QString& path,
                                          QString* why);
// Reads a format-3 file: line 2 must begin "Data Format Follows", every value line holds "=",
// the comments end in their end mark, thresholds and samples are whole numbers in range, and
// there are between 1 and 1680 samples.
std::optional<WaveformFile> ParseTextFormat(const QByteArray& bytes, QString* why,
                                            QStringList* notes = nullptr);

// Number styles of the program's text files: " 4 " / "-4 " (a number printed as a number) and
// " 4" / "-4" (a number turned into text).
QString PrintedNumber(int64_t value);
QString NumberText(int64_t value);
