// ports, search and status.
#include "CliCommands.h"
#include "CliSession.h"

#include "base/KestaError.h"
#include "core/DisplayTables.h"
#include "core/ReadingLog.h"
#include "core/StatusReport.h"
#include "core/UserSelections.h"
#include "link/LinkErrors.h"
#include "link/PortTable.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {
// The JSON is written compactly as one line on stdout. A value that is neither an array nor an
// object goes out as an empty object, since toObject gives one.
void PrintJson(const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Console::Out(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}

} // namespace

// On Windows the numbers come from the COM names the system lists, so "COM7" gives 7, and they are
// sorted ascending. Elsewhere the port table is filled first, and each number from 1 to 256 that
// has a device path is kept, already in ascending order.
QList<int> CliCommands::PortNumbers() {
#ifdef Q_OS_WIN
    QList<int> numbers;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.portName().startsWith(QLatin1String("COM")))
            numbers << info.portName().mid(3).toInt();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
#else
    PortTable::AssignSystemPorts();
    QList<int> numbers;
    for (int n = 1; n <= 256; ++n)
        if (!PortTable::DevicePath(n).isEmpty())
            numbers << n;
    return numbers;
#endif
}

// Each port gets one row with its device path and whether it can be opened. With --json the header
// and text rows are left out, and the rows are gathered and printed as one array at the end.
int CliCommands::Ports(const Arguments& args) {
    QJsonArray rows;
    if (!args.Flag(QStringLiteral("json")))
        Console::Out(QStringLiteral("Port  Device                    Openable"));
    for (int n : PortNumbers()) {
        const QString device = PortTable::DevicePath(n);
        const bool openable = PortTable::COMAvailable(n);
        if (args.Flag(QStringLiteral("json")))
            rows.append(QJsonObject{{QStringLiteral("port"), n},
                                    {QStringLiteral("device"), device},
                                    {QStringLiteral("openable"), openable}});
        else
            Console::Out(QStringLiteral("%1  %2  %3")
                             .arg(n, 4)
                             .arg(device, -24)
                             .arg(openable ? QStringLiteral("yes") : QStringLiteral("no")));
    }
    if (args.Flag(QStringLiteral("json")))
        PrintJson(rows);
    return kExitOk;
}

// The stored search range is the default, and --range replaces it.
int CliCommands::Search(const Arguments& args) {
    int start = Selections().StartSearchID;
    int stop = Selections().StopSearchID;
    CliSession session(args);
    if (const std::optional<QString> range = args.Value(QStringLiteral("range"))) {
        static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})-(\\d{1,2})$"));
        const auto m = shape.match(*range);
        // The captures are read before the match test, but a string that does not match is refused
        // by !hasMatch anyway. For example, "3-12" gives 3 to 12. "0-5" fails start < 1, "12-3"
        // fails start > stop and "5-40" fails stop > 32.
        start = m.captured(1).toInt();
        stop = m.captured(2).toInt();
        if (!m.hasMatch() || start < 1 || stop > 32 || start > stop)
            throw CliFailure{kExitUsage, QStringLiteral("--range takes A-B with 1 <= A <= B <= "
                                                        "32, not \"%1\"")
                                             .arg(*range)};
    }
    // The port is opened only after --range has been checked, so a bad range ends the command
    // before the bus is touched.
    session.Open();
    const QList<int> found = session.Search(start, stop, args.Flag(QStringLiteral("one")));
    QJsonArray rows;
    const bool json = args.Flag(QStringLiteral("json"));
    // The header is printed only when something was found, so an empty search prints no text rows
    // at all.
    if (!json && !found.isEmpty())
        Console::Out(QStringLiteral("ID  Model                 Firmware  kHz  Output   Serial"));
    for (int id : found) {
        std::shared_ptr<Sensor> s = session.App().SensorRef(id);
        // A unit that has only its bootloader gets a row saying so and is skipped, so the model
        // and firmware reads below are not made for it.
        if (s->BootloaderOnly()) {
            if (json)
                rows.append(QJsonObject{{QStringLiteral("id"), id},
                                        {QStringLiteral("bootloaderOnly"), true}});
            else
                Console::Out(QStringLiteral("%1  no firmware (bootloader only)").arg(id, 2));
            continue;
        }
        // Guard turns a link error while reading this sensor into the session's exit code. That
        // ends the whole listing, not only this row.
        session.Guard([&] {
            // A comm-only output comes first, then current, and anything else is voltage.
            const QString output = s->CommOnlyOutput()  ? QStringLiteral("none")
                                   : s->CurrentOutput() ? QStringLiteral("current")
                                                        : QStringLiteral("voltage");
            if (json)
                rows.append(QJsonObject{{QStringLiteral("id"), id},
                                        {QStringLiteral("model"), s->Model()},
                                        {QStringLiteral("userModelName"), s->UserModelName()},
                                        {QStringLiteral("firmware"), s->FWVersion()},
                                        {QStringLiteral("frequencyKHz"), s->ModelFreq()},
                                        {QStringLiteral("output"), output},
                                        {QStringLiteral("serialNumber"), s->SerNum()}});
            else
                Console::Out(QStringLiteral("%1  %2  %3  %4  %5  %6")
                                 .arg(id, 2)
                                 .arg(s->Model(), -20)
                                 .arg(s->FWVersion(), 8)
                                 .arg(s->ModelFreq(), 3)
                                 .arg(output, -7)
                                 .arg(s->SerNum()));
        });
    }
    if (json)
        PrintJson(rows);
    // Finding no sensor exits with kExitSensor. With --json an empty array has still been printed.
    return found.isEmpty() ? kExitSensor : kExitOk;
}

namespace {
// Only the signal handler sets this flag. The watch loop and SleepUntil read it.
std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int) {
    g_interrupted = true;
}

// Sleeps until `until` in short steps, so Ctrl-C ends a long interval at once.
void SleepUntil(std::chrono::steady_clock::time_point until) {
    // Each step sleeps at most 100 ms, so an interrupt is seen within about that time. A 5 s
    // interval takes about 50 steps.
    while (!g_interrupted && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_until(
            std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
}

// Bits 0 to 3 of errors name the four conditions in the order of the table, so errors 5 (bits 0
// and 2) gives "EEPROM replacement, temperature". When the error flag is set but none of those
// bits is, the text is "active". When the flag is clear the bits are ignored and the text is
// "none".
QString ErrorsText(const StatusReading& r) {
    if (!r.errorActive)
        return QStringLiteral("none");
    QStringList names;
    const char* bits[] = {"EEPROM replacement", "brown-out", "temperature", "peak detector"};
    for (int i = 0; i < 4; ++i)
        if (r.errors & (1 << i))
            names << QLatin1String(bits[i]);
    return names.isEmpty() ? QStringLiteral("active") : names.join(QStringLiteral(", "));
}

} // namespace

int CliCommands::Status(const Arguments& args) {
    CliSession session(args);
    const bool watch = args.Flag(QStringLiteral("watch"));
    // --interval is in milliseconds, from 0 to one day, with 220 as the default. Giving it without
    // --watch is refused, even when the value given is 220.
    const int interval = args.Number(QStringLiteral("interval"), 0, 24 * 3600 * 1000).value_or(220);
    if (args.Value(QStringLiteral("interval")) && !watch)
        throw CliFailure{kExitUsage, QStringLiteral("--interval goes with --watch")};
    const std::optional<QString> csvPath = args.Value(QStringLiteral("csv"));
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    // The record, the units and the status format are read once, before the loop, so the unit
    // labels stay the same for the whole watch.
    const SensorDependentValues record = CliSession::RecordOf(s);
    const EntryContext context = session.Context(record);
    const StatusFormat format = session.Guard(
        [&] { return ReadStatusFormat(s, record, context.distanceUnit, context.fahrenheit); });
    const QString distanceUnit = format.DistanceUnit();
    const QString temperatureUnit = format.TemperatureUnit();
    const QString outputUnit = format.OutputUnit();
    const bool hasOutput = format.hasOutput;
    const bool json = args.Flag(QStringLiteral("json"));
    // The window's readings log, in the units this run shows: one file kind for both.
    ReadingLog csv;
    if (csvPath) {
        QString error;
        // A readings log that cannot be opened ends the command before the first reading is taken.
        if (!csv.Open(*csvPath, context.distanceUnit, context.fahrenheit, &error))
            throw CliFailure{kExitUsage, error};
    }

    // The handlers only raise the flag, so a reading under way finishes and the loop ends at its
    // test.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    bool outage = false;
    // Each pass adds the interval to next, not to the time the pass ended. Reads keep a steady
    // rate as long as each takes less than the interval.
    auto next = std::chrono::steady_clock::now();
    do {
        StatusReading reading;
        try {
            reading = ReadStatus(s);
        } catch (const KestaError& e) {
            // Without --watch a failed read ends the command at once with the session's exit code.
            if (!watch)
                throw session.Failure(e);
            // A night-long log outlives a glitch: say so once, and keep asking.
            if (!outage)
                Console::Err(QStringLiteral("Lost communication with sensor, ID Tag %1: %2")
                                 .arg(s.IDTag())
                                 .arg(e.Description()));
            outage = true;
            // The port is reopened only after an error saying it could not be opened. If the
            // reopen fails, that is ignored, and the next pass tries again.
            if (e.Number() == LinkErrors::errCannotOpenCommPort) {
                try {
                    session.App().Link().OpenCommPort();
                } catch (const KestaError&) {
                }
            }
            // The wait after a failure is at least 220 ms, even when the interval is shorter or 0.
            // For example, --interval 0 still waits 220 ms between failed reads.
            next += std::chrono::milliseconds(std::max(interval, 220));
            SleepUntil(next);
            continue;
        }
        if (outage)
            Console::Err(QStringLiteral("Communication to sensor re-established"));
        // The flag is cleared after the notice, so a later outage is reported again.
        outage = false;
        const StatusLine line = MakeStatusLine(s.IDTag(), reading, format);
        const StatusReading& r = line.reading;
        if (json) {
            PrintJson(StatusJson(line, format));
        } else {
            Console::Out(
                QStringLiteral("%1  ID %2  distance %3  temperature %4 %5  strength %6%7"
                               "  errors %8")
                    .arg(line.time)
                    .arg(line.id)
                    .arg(r.targetDetected ? line.distance + QLatin1Char(' ') + distanceUnit
                                          : QStringLiteral("No Echo"))
                    .arg(line.temperature, temperatureUnit)
                    .arg(r.targetStrength)
                    .arg(hasOutput ? QStringLiteral("  output %1 %2").arg(line.output, outputUnit)
                                   : QString())
                    .arg(ErrorsText(r)));
        }
        QString error;
        // Rows are appended only while the log is open. A failed append is reported with its
        // error, and the readings go on.
        if (csv.IsOpen() && !csv.Append(LoggedReading(line, format), &error))
            Console::Err(error + QStringLiteral(" No further rows are logged."));
        next += std::chrono::milliseconds(interval);
        // With interval 0 the next read starts at once, and next is reset to now. A later outage
        // wait then counts from the present and not from a schedule left far behind.
        if (interval > 0)
            SleepUntil(next);
        else
            next = std::chrono::steady_clock::now();
    } while (watch && !g_interrupted);
    return kExitOk;
}
