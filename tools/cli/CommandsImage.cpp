// image load / dump: the factory bench's EEPROM image files and annotated EEPROM dump.
#include "CliCommands.h"
#include "CliSession.h"
#include "FinishingWrites.h"

#include "core/AccessCodes.h"
#include "core/EepromDump.h"
#include "core/EepromImageProgrammer.h"
#include "params/EepromImageFile.h"

#include <QDir>

namespace {
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Loading an image rewrites calibration and identity bytes, so it is a factory tool: the factory
// code must come with the command, compared as the window compares its start-up keyword.
void RequireFactoryCode(const Arguments& args) {
    const std::optional<QString> given = args.Value(QStringLiteral("factory-code"));
    if (!given)
        throw CliFailure{kExitUsage,
                         QStringLiteral("image load is a factory tool: give the factory "
                                        "code with --factory-code CODE. Nothing was "
                                        "sent to the sensor.")};
    if (given->trimmed().compare(AccessCodes::FactoryCode(), Qt::CaseInsensitive) != 0)
        throw CliFailure{kExitUsage, QStringLiteral("The factory code is not right. Nothing was "
                                                    "sent to the sensor.")};
}

int ProgramImage(CliSession& session, Sensor& s, const EepromImage& image, const QString& path,
                 const FinishingWrites& finishing) {
    // Restarted before and after, as the factory window loads an image: the sensor starts the
    // load from a clean state and runs on the new bytes afterwards.
    const ImageProgrammingResult result = session.Guard([&] {
        s.Boot();
        ImageProgrammingResult r = ProgramEepromImage(s, image);
        s.Boot();
        return r;
    });
    const int verified = result.programmed - static_cast<int>(result.notVerified.size());
    Console::Out(QStringLiteral("%1 values from %2 programmed into ID Tag %3; %4 read back as "
                                "written")
                     .arg(result.programmed)
                     .arg(Native(path))
                     .arg(s.IDTag())
                     .arg(verified));
    if (!result.Verified()) {
        for (const ParameterMismatch& m : result.notVerified)
            Console::Err(m.Message());
        throw CliFailure{kExitSensor, QStringLiteral("%1 of %2 values did not verify: load the "
                                                     "image again")
                                          .arg(result.notVerified.size())
                                          .arg(result.programmed)};
    }
    return finishing.ExitCode(kExitOk);
}

int LoadImage(const Arguments& args, const QString& path) {
    RequireFactoryCode(args);
    // The whole file is read and checked before the port is opened: a bad line programs nothing.
    const EepromImageLoad load = LoadEepromImageFile(path);
    if (load.error)
        throw CliFailure{
            kExitUsage,
            load.error->title + QStringLiteral(": ") +
                QString(load.error->text).replace(QLatin1Char('\n'), QStringLiteral("\n  "))};
    for (const QString& ignored : load.ignored)
        Console::Err(QStringLiteral("Ignored (not an image entry): ") + ignored);
    const EepromImage& image = *load.image;
    if (image.GivenCount() == 0)
        throw CliFailure{kExitUsage, QStringLiteral("No values to program were found in ") +
                                         Native(path) +
                                         QStringLiteral(". Nothing was sent to the sensor.")};

    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    Console::ProgressLine(QStringLiteral("Sending Data to Sensor"));
    const FinishingWrites finishing(session.App().Link());
    try {
        return ProgramImage(session, s, image, path, finishing);
    } catch (CliFailure& f) {
        f.code = finishing.ExitCode(f.code);
        throw;
    }
}

int DumpImage(const Arguments& args, const QString& path) {
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    // Everything is read before the file is touched: a sensor that stops answering leaves the
    // old file as it was.
    const EepromDumpData data = session.Guard([&] { return ReadEepromDump(s); });
    QString error;
    if (!SaveEepromDump(path, EepromDumpLines(data), &error))
        throw CliFailure{kExitUsage, QStringLiteral("The EEPROM dump could not be saved to %1: %2")
                                         .arg(Native(path), error)};
    Console::Out(
        QStringLiteral("EEPROM dump of ID Tag %1 saved to %2").arg(s.IDTag()).arg(Native(path)));
    return kExitOk;
}
} // namespace

int CliCommands::ImageTools(const Arguments& args) {
    const QString action = args.words.value(0);
    if (args.words.size() != 2 ||
        (action != QLatin1String("load") && action != QLatin1String("dump")))
        throw CliFailure{kExitUsage, QStringLiteral("Usage: kesta-cli image load FILE "
                                                    "--factory-code CODE | image dump FILE")};
    const QString path = args.words.at(1);
    return action == QLatin1String("load") ? LoadImage(args, path) : DumpImage(args, path);
}
