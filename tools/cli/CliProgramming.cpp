/*
 * Runs the command-line form of the window's Program step and reports the result; it also lays out
 * an EEPROM image as a readable table. ReadHeldParameters takes one snapshot of the sensor and
 * derives the values it holds. ProgramAndReport is given that snapshot and those values next to
 * the edited ones. It checks the entries, writes either the changed bytes or every parameter, and
 * on a mismatch reads the sensor again to say what it holds. Echoed values go to stdout and units,
 * progress and problems to stderr; failures leave as CliFailure, with the exit code passed through
 * FinishingWrites. DumpTable stands alone and decodes each byte against the parameter catalogue.
 */
#include "CliProgramming.h"

#include "CliCommon.h"
#include "CliSession.h"
#include "FinishingWrites.h"
#include "ParameterAccess.h"
#include "ParameterNames.h"

#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "core/SensorProgrammer.h"
#include "fleet/ChangedBytesProgrammer.h"
#include "params/ParameterCatalogue.h"

namespace {
// The value as the window shows it, followed by a space and the unit when the parameter has one; a
// parameter without a unit is shown as the bare text.
QString Shown(const ParameterAccess& p, const EditedParameters& v, const EntryContext& context) {
    const QString unit = ParameterAccessTable::Unit(p, context);
    const QString text = ParameterAccessTable::Text(p, v, context);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

// Printed on stderr before any value is echoed or reported as not taken, so the numbers on those
// lines can be read. Outputs are named only when the record is not comm-only: mA when
// CurrentOutput is set, otherwise V.
QString UnitsInUse(const EntryContext& context) {
    QString text = QStringLiteral("Units in use: distances in %1, temperatures in %2")
                       .arg(DisplayTables::DistanceUnitName(context.distanceUnit),
                            context.fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C"));
    if (!context.record.CommOnlyOutput)
        text += context.record.CurrentOutput ? QStringLiteral(", outputs in mA")
                                             : QStringLiteral(", outputs in V");
    return text + QStringLiteral(" (--units and --temperature choose them)");
}

// The parameters to echo: those named, then those the programming changed, each once.
QList<const ParameterAccess*> Echoed(const QList<const ParameterAccess*>& named,
                                     const EditedParameters& values, const EditedParameters& held,
                                     const EntryContext& context) {
    // Named parameters come first, in the order given, even when their value is unchanged.
    QList<const ParameterAccess*> out = named;
    // Every other parameter the model has is added next, in table order, when its edited value
    // differs from the held one. contains compares pointers into the table, so a named parameter
    // is not listed twice.
    for (const ParameterAccess& p : ParameterAccessTable::All())
        if (!out.contains(&p) && ParameterAccessTable::Has(p, context.record) &&
            ParameterAccessTable::Get(p, values) != ParameterAccessTable::Get(p, held))
            out << &p;
    return out;
}
} // namespace

// The snapshot is taken once, under session.Guard, and the held values are derived from it without
// a second read. ProgramAndReport expects this same snapshot as `before`, so the bytes it treats
// as changed agree with the values it treats as left alone.
HeldParameters ReadHeldParameters(CliSession& session, Sensor& s,
                                  const SensorDependentValues& record) {
    HeldParameters held;
    held.snapshot = session.Guard([&s] { return TakeSnapshot(s); });
    held.values = SnapshotParameters(held.snapshot, ModelControlsFor(record));
    return held;
}

int ProgramAndReport(CliSession& session, Sensor& s, const SensorSnapshot& before,
                     EditedParameters values, const EditedParameters& held,
                     const EntryContext& context, const QList<const ParameterAccess*>& named,
                     bool everything) {
    // Appended to both kinds of refusal, so the user knows the sensor was left as it was.
    const QString nothing = QStringLiteral("Nothing was written to the sensor");
    // Entry checks run before any guarded call, so a refused value exits with kExitUsage without
    // touching the link.
    if (const std::optional<QString> problem = FirstEntryProblem(values, held, context))
        throw CliFailure{kExitUsage, *problem + QLatin1Char('\n') + nothing};
    const ModelControls controls = ModelControlsFor(context.record);
    // Bound to the link for the whole run. Both the success code and every failure code pass
    // through its ExitCode, which may change them.
    FinishingWrites finishing(session.App().Link());
    try {
        // Unless told otherwise only the bytes that differ go out; the check afterwards is
        // Program's either way.
        ChangedBytesResult run;
        // Handed the address list before programming starts, so it sees the addresses
        // ProgramChangedBytes records in `run`. The `everything` branch does not receive `run`, so
        // the list stays empty there.
        finishing.SetPlannedWrites(&run.addresses);
        // Both branches yield a ProgrammingResult: the changed-bytes path returns its
        // `.programming` part, so the lambda has a single return type.
        const ProgrammingResult result = session.Guard([&] {
            if (everything)
                return ProgramSensorParameters(
                    s, values, controls, [](const QString& line) { Console::ProgressLine(line); });
            return ProgramChangedBytes(
                       s, before, values, controls,
                       [](const QString& line) { Console::ProgressLine(line); }, &run)
                .programming;
        });
        // A refused value comes back from the programmer instead of from the entry check; it is
        // still a usage error, and every refusal line is printed.
        if (!result.refused.isEmpty())
            throw CliFailure{kExitUsage,
                             result.refused.join(QLatin1Char('\n')) + QLatin1Char('\n') + nothing};
        // Printed after the refusal checks and before any mismatch or echo, so it appears only
        // when programming went ahead.
        Console::Err(UnitsInUse(context));
        // Any mismatch makes the run fail with kExitSensor, after each mismatch has been named.
        if (!result.mismatches.isEmpty()) {
            // What the sensor holds instead, read once more so it can be said in units.
            const EditedParameters holds =
                session.Guard([&] { return ReadSensorParameters(s, controls); });
            for (const ParameterMismatch& m : result.mismatches) {
                // The mismatch carries the firmware name, which is mapped to its table entry. When
                // the entry is found, the line quotes the written and the held value in the units
                // in use; otherwise the mismatch's own message is printed.
                const ParameterAccess* p =
                    ParameterAccessTable::Find(ParameterNames::FirmwareName(m.name));
                Console::Err(
                    p ? QStringLiteral("%1 did not take: wrote %2, sensor holds %3")
                            .arg(p->name, Shown(*p, values, context), Shown(*p, holds, context))
                      : m.Message());
            }
            // Sent as a sensor-level failure, with advice to program again.
            throw CliFailure{kExitSensor,
                             QStringLiteral("Programming incomplete: program the sensor again")};
        }
        // Read back and equal to what was written: what the sensor holds now.
        for (const ParameterAccess* p : Echoed(named, values, held, context))
            Console::Out(p->name + QStringLiteral(" = ") + Shown(*p, values, context));
        Console::Err(QStringLiteral("Programming complete: the sensor holds every value written"));
        return finishing.ExitCode(kExitOk);
    } catch (CliFailure& f) {
        // Every CliFailure raised inside the try, refusals included, gets its code adjusted by
        // FinishingWrites. `throw;` then rethrows the same object with the new code.
        f.code = finishing.ExitCode(f.code);
        throw;
    }
}

// The catalogue is built anew on each call and used only to name and decode bytes. One line is
// produced per address from 0 to 255, after a header line.
QStringList DumpTable(const std::array<uint8_t, 256>& image) {
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    QStringList lines{QStringLiteral("Addr  Hex  Dec  Parameter")};
    for (int a = 0; a < 256; ++a) {
        QStringList names;
        // Every setting whose byte range covers address `a` contributes; overlapping settings are
        // joined with " / " on the same line.
        for (const Setting& s : catalogue) {
            const int first = s.Address();
            if (a < first || a >= first + s.ByteCount())
                continue;
            // Only the first byte carries the decoded value. The later bytes are numbered from 1:
            // a two-byte setting at address 10 shows "Name = value" at 10 and "Name (byte 2)" at
            // 11.
            if (a == first) {
                QString value =
                    GetParameterValueFromImage(catalogue, s.FirmwareName(), image).toString();
                // The description is stripped of NUL characters and outer spaces and put in
                // quotes, so padding does not show and its ends are visible.
                if (s.FirmwareName() == QLatin1String("UserDescrip"))
                    value = QLatin1Char('"') + value.remove(QChar(0)).trimmed() + QLatin1Char('"');
                names << s.FirmwareName() + QStringLiteral(" = ") + value;
            } else {
                names << s.FirmwareName() + QStringLiteral(" (byte %1)").arg(a - first + 1);
            }
        }
        // Address right-aligned in four columns, hex as two upper-case digits, decimal in three
        // columns: byte 10 at address 5 gives "   5   0A   10  " followed by the names.
        QString line = QStringLiteral("%1   %2  %3  %4")
                           .arg(a, 4)
                           .arg(QString::number(image[static_cast<size_t>(a)], 16)
                                    .rightJustified(2, QLatin1Char('0'))
                                    .toUpper())
                           .arg(image[static_cast<size_t>(a)], 3)
                           .arg(names.join(QStringLiteral(" / ")));
        // A byte that belongs to no parameter leaves trailing spaces from the format, which are
        // removed.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines << line;
    }
    return lines;
}
