// bundle: the support bundle of the bus, as Help > Save Support Bundle saves it.
#include "CliCommands.h"
#include "CliSession.h"

#include "bundle/SupportBundle.h"
#include "core/UserSelections.h"

#include <QDir>

// The one word is the path the bundle is saved to, and any other word count is a usage failure.
// Waveforms are taken only with --waveforms. Without --readings-log an empty string is passed as
// the readings log.
int CliCommands::Bundle(const Arguments& args) {
    if (args.words.size() != 1)
        throw CliFailure{kExitUsage,
                         QStringLiteral("Usage: kesta-cli ") + Usage(QStringLiteral("bundle"))};
    SupportBundleRequest request;
    request.path = args.words.at(0);
    request.waveforms = args.Flag(QStringLiteral("waveforms"));
    request.frontEnd = QStringLiteral("kesta-cli");
    request.readingsLog = args.Value(QStringLiteral("readings-log")).value_or(QString());
    request.progress = [](const QString& line) { Console::ProgressLine(line); };
    if (request.waveforms)
        Console::Err(QStringLiteral("Each sensor stops measuring while its waveform is taken."));
    CliSession session(args);
    session.Open();
    // The search runs quietly over the stored search range before the save, so the bundle covers
    // the sensors found on the bus. The list it returns is not needed here.
    session.Search(Selections().StartSearchID, Selections().StopSearchID, false, true);
    const SupportBundleResult result = SaveSupportBundle(session.App(), request);
    for (const QString& note : result.notes)
        Console::Err(note);
    const QString native = QDir::toNativeSeparators(request.path);
    // The notes go to stderr before this check, so they show even when the save fails. The failure
    // names the path with native separators.
    if (!result.saved)
        throw CliFailure{kExitUsage, QStringLiteral("The support bundle could not be saved to %1: "
                                                    "%2")
                                         .arg(native, result.error)};
    Console::Err(QStringLiteral("Support bundle of %1 sensor(s), %2 waveform(s), saved to %3")
                     .arg(result.sensors)
                     .arg(result.waveforms)
                     .arg(native));
    return kExitOk;
}
