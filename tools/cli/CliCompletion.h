#pragma once

#include <QStringList>

// What the shell offers on Tab for kesta-cli: the bash completion (packaging/kesta-cli.bash)
// runs `kesta-cli __complete WORD... CURRENT` and offers the lines it prints. The answers come
// from the tool's own tables (commands, options, usage lines, port table, parameter catalogue),
// so a new command or option completes without a change to the shell script.
namespace CliCompletion {
inline constexpr char kCommand[] = "__complete";
// The only line of an answer that means "a file name goes here": the shell completes it.
inline constexpr char kFiles[] = "@files";

// `words`: the command line after the program's name, the last one being the word under the
// cursor (empty at a blank). Returns the whole words that may stand there and begin as it does
// (letter case ignored), or just kFiles.
QStringList Candidates(const QStringList& words);
} // namespace CliCompletion
