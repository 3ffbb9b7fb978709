#pragma once

#include "link/LinkTraffic.h"

#include <QString>
#include <QStringList>

// The serial traffic log (SerialCommBytes.txt in the Ondo folder), written only while monitoring
// is on. Every call opens, appends one line and closes; failures are ignored.
namespace SerialTrafficLog {
void SetMonitoring(bool on);
bool Monitoring();
QString FilePath();
// Creates the folder, empties the file and writes its three header lines.
void Start();
// The header lines of a traffic file named `path`: its name, today's date and the note on
// directions.
QStringList HeaderLines(const QString& path);

// The log's lines for one entry of the link's record: "HH:mm:ss OUT: 170 5 3 0 0 178",
// "HH:mm:ss IN: 5 10 0 90 19 124 " (each byte followed by a space), then for an answer that was
// refused the note the link logs ("BAD CHECKSUM", ...); a note alone for a time-out or a port that
// took no byte. A waveform transfer gets a note line of its own (the bytes are never written).
QStringList Lines(const TrafficEntry& entry);
// Appends the entry's lines while monitoring is on; waveform notes are not part of the log.
void Log(const TrafficEntry& entry);
} // namespace SerialTrafficLog

// direction "Out" / "In" (any case) stamps the line with the time of day; anything else writes
// the text alone.
void LogSerialBytes(const QString& text, const QString& direction = {});
