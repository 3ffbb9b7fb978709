#pragma once

#include <QString>
#include <cstdint>

// The diagnostics log: routine entries ("Module.Routine - start" / " - end") indented by nesting
// depth, free text one level deeper. Only active when a diagnostics code was given at start.
namespace DiagnosticLog {
void SetCode(int32_t code);
int32_t Code();
// Depth of the running indentation, in spaces.
int Depth();
void ResetDepth();
QString FilePath();
// Start of a run: a non-zero code empties (or creates) the log file.
void StartRun();
} // namespace DiagnosticLog

// One diagnostics-log entry. Never throws: a failing log loses the entry and nothing else.
void LogDiagnostic(const QString& text);
