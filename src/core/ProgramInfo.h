#pragma once

#include <QString>
#include <QStringList>

// What `kesta --help` and `kesta --version` print. They are answered before any window exists,
// so both work on a machine without a display (an installation check, a terminal over ssh).
namespace ProgramInfo {
enum class Request { Run, Usage, Version };

// "--help" (or "-h") and "--version" anywhere among the arguments; everything else is a run, so
// the "/" options and a waveform file named first keep their meaning ("/HELP" is a "/" option
// like any other and is ignored, as unknown options always were).
Request RequestOf(const QStringList& arguments);

// "kesta 2.05": the program's version text.
QString VersionLine();

// The usage: the forms of the command line, every "/" option, the waveform file, the places the
// program reads and writes, and where the manual is (manualFolder; empty: not found).
QString UsageText(const QString& manualFolder);
} // namespace ProgramInfo
