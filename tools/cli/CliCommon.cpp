/*
 * Parses the command line into a subcommand, plain words, option values and flags, and writes
 * output so that progress text on stderr never runs into a following line. Options are known only
 * through the two lists here: value options take the next word or the text after '=', flags take
 * nothing. Console shares one state, whether a progress line is open, which Out and Err close with
 * a line end before they write.
 */
#include "CliCommon.h"

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
// Maps the POSIX names to the Windows runtime ones so ErrIsTerminal builds on both.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {
// Options that need a value; TakesValue, and through it completion, read this list too.
const QStringList kValueOptions = {
    QStringLiteral("port"),         QStringLiteral("device"),
    QStringLiteral("id"),           QStringLiteral("range"),
    QStringLiteral("interval"),     QStringLiteral("csv"),
    QStringLiteral("out"),          QStringLiteral("units"),
    QStringLiteral("temperature"),  QStringLiteral("text"),
    QStringLiteral("trace"),        QStringLiteral("zoom"),
    QStringLiteral("factory-code"), QStringLiteral("instrument-port"),
    QStringLiteral("samples"),      QStringLiteral("minutes"),
    QStringLiteral("against"),      QStringLiteral("name"),
    QStringLiteral("mqtt"),         QStringLiteral("topic"),
    QStringLiteral("credentials"),  QStringLiteral("readings-log"),
};
// Options that stand alone and take no value.
const QStringList kFlags = {
    QStringLiteral("json"),      QStringLiteral("help"),         QStringLiteral("one"),
    QStringLiteral("watch"),     QStringLiteral("raw"),          QStringLiteral("short"),
    QStringLiteral("high-gain"), QStringLiteral("extended"),     QStringLiteral("yes"),
    QStringLiteral("all"),       QStringLiteral("ha-discovery"), QStringLiteral("waveforms"),
};

// A progress line is open on stderr (dots follow it) until the next line.
bool g_progressOpen = false;

void EndProgress() {
    if (g_progressOpen) {
        std::fputc('\n', stderr);
        g_progressOpen = false;
    }
}
} // namespace

std::optional<QString> Arguments::Value(const QString& name) const {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<QString>(*it);
}

// An absent option gives nullopt, but one present and not a whole number in range throws a usage
// failure; for example --id 40 with max 32 fails.
std::optional<int> Arguments::Number(const QString& name, int min, int max) const {
    const std::optional<QString> text = Value(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int n = text->toInt(&ok);
    if (!ok || n < min || n > max)
        throw CliFailure{kExitUsage, QStringLiteral("--%1 takes a whole number from %2 to %3, not "
                                                    "\"%4\"")
                                         .arg(name)
                                         .arg(min)
                                         .arg(max)
                                         .arg(*text)};
    return n;
}

bool TakesValue(const QString& name) {
    return kValueOptions.contains(name);
}

Arguments ParseArguments(const QStringList& args) {
    Arguments a;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Only -h has a short form; other single-dash words fall through to the positional words.
        if (arg == QLatin1String("-h")) {
            a.flags.insert(QStringLiteral("help"));
            continue;
        }
        // A bare '--' and any word not starting with '--' are positional: the first becomes the
        // command, the rest its words.
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            if (a.command.isEmpty())
                a.command = arg;
            else
                a.words << arg;
            continue;
        }
        QString name = arg.mid(2);
        std::optional<QString> inlineValue;
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        // A flag written with '=' falls through to the value options and, not being one, is
        // reported as unknown.
        if (kFlags.contains(name) && !inlineValue) {
            a.flags.insert(name);
        } else if (kValueOptions.contains(name)) {
            // The next word is taken as the value even when it starts with '--': --out --json
            // stores "--json" as out.
            if (!inlineValue && i + 1 >= args.size())
                throw CliFailure{kExitUsage, QStringLiteral("--%1 needs a value").arg(name)};
            // values keeps only the last occurrence of an option; ordered keeps every one in the
            // order given.
            a.values.insert(name, inlineValue ? *inlineValue : args.at(++i));
            a.ordered.append({name, a.values.value(name)});
        } else {
            throw CliFailure{kExitUsage, QStringLiteral("Unknown option %1").arg(arg)};
        }
    }
    return a;
}

void Console::Out(const QString& line) {
    EndProgress();
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Console::Err(const QString& line) {
    EndProgress();
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Off a terminal progress text is dropped entirely, so redirected stderr holds only messages.
void Console::Progress(const QString& text) {
    if (!ErrIsTerminal())
        return;
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
    g_progressOpen = true;
}

void Console::ProgressLine(const QString& line) {
    if (ErrIsTerminal())
        Err(line);
}

bool Console::ErrIsTerminal() {
    // Decided once on the first call and kept for the process.
    static const bool terminal = isatty(fileno(stderr)) != 0;
    return terminal;
}
