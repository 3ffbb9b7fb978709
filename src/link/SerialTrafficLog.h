#pragma once

#include <QString>

// The serial traffic log (SerialCommBytes.txt in the Ondo folder), written only while monitoring
// is on. Every call opens, appends one line and closes; failures are ignored.
namespace SerialTrafficLog {
void SetMonitoring(bool on);
bool Monitoring();
QString FilePath();
// Creates the folder, empties the file and writes its three header lines.
void Start();
} // namespace SerialTrafficLog

// direction "Out" / "In" (any case) stamps the line with the time of day; anything else writes
// the text alone.
void LogSerialBytes(const QString& text, const QString& direction = {});
