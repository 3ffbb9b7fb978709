// kesta-cli: the sensor tool's core from a terminal, for scripts and production lines.
#include "CliCommands.h"
#include "CliCompletion.h"

#include "base/KestaError.h"
#include "base/Prompter.h"

#include <QCoreApplication>
#include <exception>
#include <functional>

namespace {
// Questions from below the windows cannot be asked here: they are told on stderr and answered
// with their first button, as an unattended run must.
class ConsolePrompter : public Prompter {
public:
    // The text's line breaks become blanks so each question is one line on stderr; Yes is chosen
    // for yes/no kinds and Ok for the rest.
    Answer Ask(const QString& title, const QString& text, Buttons buttons, Icon) override {
        Console::Err(title + QStringLiteral(": ") +
                     QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes
                                                                            : Answer::Ok;
    }
    // No one can pick a file in a terminal, so no name is returned.
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// Both value options and flags are checked against the global options plus the command's own; the
// first unknown one stops the run, e.g. "read --foo" gives "read does not take --foo (see
// kesta-cli read --help)".
void CheckOptions(const Arguments& args) {
    const QStringList allowed = CliCommands::GlobalOptions() + CliCommands::OptionsOf(args.command);
    QStringList given = args.values.keys();
    given += QStringList(args.flags.begin(), args.flags.end());
    for (const QString& option : given)
        if (!allowed.contains(option))
            throw CliFailure{kExitUsage, QStringLiteral("%1 does not take --%2 (see kesta-cli %1 "
                                                        "--help)")
                                             .arg(args.command, option)};
    // The gateway serves several buses, each named either way.
    if (args.command != QLatin1String("serve") && args.values.contains(QStringLiteral("port")) &&
        args.values.contains(QStringLiteral("device")))
        throw CliFailure{kExitUsage, QStringLiteral("Name the port by --port or by --device, not "
                                                    "both")};
}

int Run(const QStringList& words) {
    // Asked by the shell on Tab: before the parsing, which half-typed words would fail.
    if (words.value(0) == QLatin1String(CliCompletion::kCommand)) {
        for (const QString& candidate : CliCompletion::Candidates(words.mid(1)))
            Console::Out(candidate);
        return kExitOk;
    }
    const Arguments args = ParseArguments(words);
    if (args.command.isEmpty()) {
        Console::Out(CliCommands::Help(QString()));
        // A bare call prints the general help but exits with the usage code unless --help was
        // asked for, so a script that forgot its command sees a failure.
        return args.Flag(QStringLiteral("help")) ? kExitOk : kExitUsage;
    }
    // An empty help text doubles as the unknown-command check.
    const QString help = CliCommands::Help(args.command);
    if (help.isEmpty())
        throw CliFailure{kExitUsage, QStringLiteral("Unknown command \"%1\" (see kesta-cli "
                                                    "--help)")
                                         .arg(args.command)};
    // Answered before CheckOptions, so the help shows even when other options on the line would be
    // refused.
    if (args.Flag(QStringLiteral("help"))) {
        Console::Out(help);
        return kExitOk;
    }
    CheckOptions(args);
    // Built once; its keys must be the command names Help knows.
    static const QMap<QString, std::function<int(const Arguments&)>> commands = {
        {QStringLiteral("ports"), CliCommands::Ports},
        {QStringLiteral("search"), CliCommands::Search},
        {QStringLiteral("status"), CliCommands::Status},
        {QStringLiteral("read"), CliCommands::Read},
        {QStringLiteral("write"), CliCommands::Write},
        {QStringLiteral("dump"), CliCommands::Dump},
        {QStringLiteral("settings"), CliCommands::Settings},
        {QStringLiteral("change-id"), CliCommands::ChangeId},
        {QStringLiteral("capture"), CliCommands::Capture},
        {QStringLiteral("waveform"), CliCommands::Waveform},
        {QStringLiteral("image"), CliCommands::ImageTools},
        {QStringLiteral("cetest"), CliCommands::CeTest},
        {QStringLiteral("backup"), CliCommands::Backup},
        {QStringLiteral("compare"), CliCommands::Compare},
        {QStringLiteral("restore"), CliCommands::Restore},
        {QStringLiteral("serve"), CliCommands::Serve},
        {QStringLiteral("bundle"), CliCommands::Bundle},
    };
    // The handler's return value becomes the process's exit code.
    return commands.value(args.command)(args);
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // These names decide where Qt keeps its settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Kesta"));
    QCoreApplication::setApplicationName(QStringLiteral("Kesta"));
    ConsolePrompter prompter;
    // Installed before Run so questions raised during any command reach the console; removed again
    // before the stack object it points to goes away.
    Prompter::Install(&prompter);
    QStringList words = QCoreApplication::arguments();
    // Drops the program's own path, leaving the command and its options.
    words.removeFirst();
    int code = kExitOk;
    try {
        code = Run(words);
    } catch (const CliFailure& f) {
        Console::Err(f.message);
        code = f.code;
    } catch (const KestaError& e) {
        Console::Err(e.Description());
        code = kExitSensor;
    } catch (const std::exception& e) {
        // what() is narrow text in the local encoding.
        Console::Err(QStringLiteral("Unexpected error: ") + QString::fromLocal8Bit(e.what()));
        code = kExitSensor;
    }
    Prompter::Install(nullptr);
    return code;
}
