#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The firmware tool: a separate program beside this one that writes a sensor's firmware over
// the bus port this program lets go of, and reports through the "BootloaderCode" selection.
namespace BootloaderTool {
// The tool's executable: Bootloader (Bootloader.exe on Windows) in this program's folder, unless
// the "Bootloader/Program" setting names another.
QString ProgramPath();

// Its arguments: "COM<port>", "CloseWhenDone", in factory mode "FACTORY" + the factory code and
// "LogErrors", then "AppTitle=" + the first five characters of this program's application name
// (the tool reports under that name in the settings store). A list, never one command text, so
// a folder with blanks cannot split it.
QStringList Arguments(int port, bool factoryMode);

// Where the development copy of the tool comes from with the copy option (a setting).
QString DevelopmentCopySource();

// Puts the development copy in place of the tool: copied to a temporary name first, then renamed
// over the tool, so a failed copy leaves the old tool as it was. False (and *error) on failure.
bool CopyDevelopmentCopy(const QString& source, const QString& target, QString* error);

// How long the tool may go without reporting a new value before the program stops waiting for it
// (a setting; ten minutes). A slow transfer that keeps reporting is followed to its end.
int TimeLimitMs();

// What the tool reports: nothing yet ("0"), progress 1 to 100, or its result.
struct Report {
    enum class Kind { NotStarted, Progress, Programmed, Failed } kind = Kind::NotStarted;
    int percent = 0;
};
Report ReadReport(const QString& code);

// How long to wait before reading the tool's report again, given the interval used so far and
// the report just read: 1 s until the tool starts, then 3 s, and 0.8 s from 80 % on (it never
// lengthens again: the end is near and the sensor is restarted soon after).
int NextPollMs(int currentMs, const Report& report);
} // namespace BootloaderTool
