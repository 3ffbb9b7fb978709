#pragma once

#include "CliCommon.h"

// The subcommands. Each returns its exit code or throws CliFailure.
namespace CliCommands {
int Ports(const Arguments& args);
int Search(const Arguments& args);
int Status(const Arguments& args);
int Read(const Arguments& args);
int Write(const Arguments& args);
int Dump(const Arguments& args);
int Settings(const Arguments& args);
int ChangeId(const Arguments& args);
int Capture(const Arguments& args);
int Waveform(const Arguments& args);
int ImageTools(const Arguments& args);
int CeTest(const Arguments& args);
int Backup(const Arguments& args);
int Compare(const Arguments& args);
int Restore(const Arguments& args);
int Serve(const Arguments& args);
int Bundle(const Arguments& args);

// The help text of a subcommand ("" for the whole program); empty for an unknown one.
QString Help(const QString& command);
// Which options a subcommand takes besides the global ones; anything else is a usage error.
QStringList OptionsOf(const QString& command);
// The options every subcommand takes.
QStringList GlobalOptions();
// The subcommands in the order --help lists them, and one's usage line ("read [--id N]
// [NAME...]"; empty for an unknown one).
QStringList CommandNames();
QString Usage(const QString& command);
// The numbers of the port table that name a device, lowest first.
QList<int> PortNumbers();
} // namespace CliCommands
