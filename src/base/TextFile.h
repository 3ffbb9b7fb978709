#pragma once

#include <QString>
#include <QStringList>

// Text files travel between users and platforms, so every line ends in CR LF everywhere.
namespace TextFile {
inline constexpr const char* kLineEnd = "\r\n";

// Appends lines to a file (created if missing). Returns false on any failure; never throws.
bool AppendLines(const QString& path, const QStringList& lines);
// Replaces the file with exactly these lines, atomically: the old file stays until the new one is
// complete. Returns false (and leaves the old file alone) on failure.
bool WriteLines(const QString& path, const QStringList& lines, QString* error = nullptr);
// Empties (or creates) the file. Returns false on failure.
bool Truncate(const QString& path);
// Reads every line, accepting CR LF, LF or CR ends. Empty list and *ok false when unreadable.
QStringList ReadLines(const QString& path, bool* ok = nullptr);
// The same for files that may come from older tools: UTF-8 when the bytes are valid UTF-8,
// otherwise Latin-1 (one character per byte), so no byte is replaced by a stand-in character.
QStringList ReadLinesUtf8OrLatin1(const QString& path, bool* ok = nullptr);
} // namespace TextFile
