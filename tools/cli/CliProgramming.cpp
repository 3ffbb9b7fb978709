#include "CliProgramming.h"

#include "CliCommon.h"
#include "CliSession.h"
#include "FinishingWrites.h"

#include "core/ModelControls.h"
#include "core/SensorProgrammer.h"
#include "params/ParameterCatalogue.h"

int ProgramAndReport(CliSession& session, Sensor& s, EditedParameters values,
                     const EditedParameters& held, const EntryContext& context) {
    const QString nothing = QStringLiteral("Nothing was written to the sensor");
    if (const std::optional<QString> problem = FirstEntryProblem(values, held, context))
        throw CliFailure{kExitUsage, *problem + QLatin1Char('\n') + nothing};
    const ModelControls controls = ModelControlsFor(context.record);
    const FinishingWrites finishing(session.App().Link());
    try {
        const ProgrammingResult result = session.Guard([&] {
            return ProgramSensorParameters(
                s, values, controls, [](const QString& line) { Console::ProgressLine(line); });
        });
        if (!result.refused.isEmpty())
            throw CliFailure{kExitUsage,
                             result.refused.join(QLatin1Char('\n')) + QLatin1Char('\n') + nothing};
        if (!result.mismatches.isEmpty()) {
            for (const ParameterMismatch& m : result.mismatches)
                Console::Err(m.Message());
            throw CliFailure{kExitSensor,
                             QStringLiteral("Programming incomplete: program the sensor again")};
        }
        Console::Err(QStringLiteral("Programming complete"));
        return finishing.ExitCode(kExitOk);
    } catch (CliFailure& f) {
        f.code = finishing.ExitCode(f.code);
        throw;
    }
}

QStringList DumpTable(const std::array<uint8_t, 256>& image) {
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    QStringList lines{QStringLiteral("Addr  Hex  Dec  Parameter")};
    for (int a = 0; a < 256; ++a) {
        QStringList names;
        for (const Setting& s : catalogue) {
            const int first = s.Address();
            if (a < first || a >= first + s.ByteCount())
                continue;
            if (a == first) {
                QString value =
                    GetParameterValueFromImage(catalogue, s.FirmwareName(), image).toString();
                if (s.FirmwareName() == QLatin1String("UserDescrip"))
                    value = QLatin1Char('"') + value.remove(QChar(0)).trimmed() + QLatin1Char('"');
                names << s.FirmwareName() + QStringLiteral(" = ") + value;
            } else {
                names << s.FirmwareName() + QStringLiteral(" (byte %1)").arg(a - first + 1);
            }
        }
        QString line = QStringLiteral("%1   %2  %3  %4")
                           .arg(a, 4)
                           .arg(QString::number(image[static_cast<size_t>(a)], 16)
                                    .rightJustified(2, QLatin1Char('0'))
                                    .toUpper())
                           .arg(image[static_cast<size_t>(a)], 3)
                           .arg(names.join(QStringLiteral(" / ")));
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines << line;
    }
    return lines;
}
