#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// Exit codes: what a script can tell apart.
enum ExitCode {
    kExitOk = 0,
    kExitSensor = 1, // no response, a value that did not take
    kExitUsage = 2,  // usage or input errors: bad arguments, a bad file, a value out of range
    kExitPort = 3,   // the port cannot be opened or written
};

// Ends the command with a message on stderr and an exit code.
struct CliFailure {
    int code;
    QString message;
};

// The command line: the subcommand, its words and options. Options may stand anywhere.
struct Arguments {
    QString command;
    QStringList words;             // after the command
    QMap<QString, QString> values; // the last value of each option
    // Every option's value in the order given, for options that may be repeated (serve's
    // --port and --device).
    QList<std::pair<QString, QString>> ordered;
    QSet<QString> flags;

    bool Flag(const QString& name) const { return flags.contains(name); }
    std::optional<QString> Value(const QString& name) const;
    // A whole number option within [min, max], or nullopt when absent; a bad one is a usage error.
    std::optional<int> Number(const QString& name, int min, int max) const;
};

// Options that take a value, and flags; anything else starting with "--" is a usage error.
Arguments ParseArguments(const QStringList& args);
// Whether --name takes a value (the next word, or after "=").
bool TakesValue(const QString& name);

// Output: results on stdout, messages on stderr, progress on stderr only when it is a terminal.
namespace Console {
void Out(const QString& line);
void Err(const QString& line);
// Progress text without a line end (search dots), shown only on a terminal.
void Progress(const QString& text);
// A progress line ("Sending Data to Sensor"), shown only on a terminal.
void ProgressLine(const QString& line);
bool ErrIsTerminal();
} // namespace Console
