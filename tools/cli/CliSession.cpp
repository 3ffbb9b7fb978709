/*
 * Sets up the command-line tool's connection and unit choices from its parsed arguments. The
 * constructor loads the window's user selections and resolves the port from --device or --port.
 * Open then creates the AppState and opens that port; Search and Target use that AppState, so Open
 * must come first. Target narrows a console-reported bus search to exactly one usable sensor.
 * RecordOf and Context turn a sensor's identity into the record, limits, units and caption the
 * entry checks use, with --units and --temperature overriding the window's selections. Problems
 * are thrown as CliFailure with an exit code, and Failure maps a KestaError to one the same way.
 */
#include "CliSession.h"

#include <QFileInfo>

#include "base/KestaError.h"
#include "core/BusSearch.h"
#include "core/DisplayTables.h"
#include "core/EditLimits.h"
#include "core/UserSelections.h"
#include "link/LinkErrors.h"
#include "link/PortTable.h"

namespace {
// Search messages go to stderr; the searching line and its dots are progress.
class ConsoleSearchHost : public SearchHost {
public:
    // countIsProgress: the search only finds the sensor a command works on, so "1 Sensor found"
    // is progress, not news.
    explicit ConsoleSearchHost(bool countIsProgress) : m_countIsProgress(countIsProgress) {}

    // Tells lines apart by their text: the search's opening line is progress, a "... found" count
    // is progress only for single-sensor lookups, and everything else goes to stderr. The returned
    // handle is 0 because AppendToMessage ignores it.
    int Message(const QString& text) override {
        const bool count = text.endsWith(QLatin1String(" found"));
        if (text.startsWith(QLatin1String("Searching for Sensors")))
            Console::Progress(text);
        else if (count && m_countIsProgress)
            Console::ProgressLine(text);
        else
            Console::Err(text);
        return 0;
    }
    // The dots appended to the searching line are progress only.
    void AppendToMessage(int, const QString& text) override { Console::Progress(text); }
    // The window's list, dialog and event pumping have no console counterpart, so these hooks do
    // nothing.
    void ClearSensorList() override {}
    void FillSensorList(const QList<int>&, int) override {}
    void HideEstablishComm() override {}
    void ProcessEvents() override {}

private:
    // Set by the constructor; decides whether a "found" count is progress or goes to stderr.
    bool m_countIsProgress;
};

// Lower-cases the name and returns its index in DistanceUnitNames as the unit number, so "CM"
// gives 0 and "ft" gives 2. Any other name is a usage error that quotes the name as typed.
int DistanceUnitNamed(const QString& name) {
    const int unit = static_cast<int>(CliSession::DistanceUnitNames().indexOf(name.toLower()));
    if (unit < 0)
        throw CliFailure{kExitUsage,
                         QStringLiteral("--units takes cm, in, ft or m, not \"%1\"").arg(name)};
    return unit;
}
} // namespace

// --device takes precedence over --port. --port is accepted only from 1 to 256, and without either
// the window's CommPort is used. m_device stays empty unless --device is given, which Open uses to
// word its error.
CliSession::CliSession(const Arguments& args) : m_args(args) {
    Selections() = GetUserSelections();
    if (const std::optional<QString> device = args.Value(QStringLiteral("device"))) {
        m_device = *device;
        m_port = PortOfDevice(*device);
    } else
        m_port = args.Number(QStringLiteral("port"), 1, 256).value_or(Selections().CommPort);
}

// Only paths starting with '/' are checked on disk, so a name such as COM3 goes straight to the
// port table. A number of 0 from the table means no number could be assigned.
int CliSession::PortOfDevice(const QString& device) {
    // A device that is not there gets no port number (the table would keep it for good),
    // and the message names the device the user typed, not a number it never saw.
    if (device.startsWith(QLatin1Char('/')) && !QFileInfo::exists(device))
        throw CliFailure{kExitPort, QStringLiteral("Cannot Open Comm Port %1: no such device (is "
                                                   "the converter plugged in?)")
                                        .arg(device)};
    const int port = PortTable::NumberFor(device);
    if (port == 0)
        throw CliFailure{kExitPort, QStringLiteral("No free port number for %1").arg(device)};
    return port;
}

CliSession::~CliSession() = default;

QStringList CliSession::DistanceUnitNames() {
    return {QStringLiteral("cm"), QStringLiteral("in"), QStringLiteral("ft"), QStringLiteral("m")};
}

QStringList CliSession::TemperatureUnitNames() {
    return {QStringLiteral("C"), QStringLiteral("F")};
}

// Checking the table first turns an unknown port number into a message that points to `kesta-cli
// ports`, before any AppState exists.
void CliSession::Open() {
    if (PortTable::DevicePath(m_port).isEmpty())
        throw CliFailure{kExitPort, QStringLiteral("Cannot Open Comm Port %1: no device is known "
                                                   "as port %1 (see kesta-cli ports)")
                                        .arg(m_port)};
    m_app = std::make_unique<AppState>();
    SensorCommunication& link = m_app->Link();
    link.SetPortNumber(m_port);
    try {
        // Any KestaError from opening becomes a port failure (exit 3). With --device the message
        // starts with "Cannot Open Comm Port" and the link's problem text; otherwise it starts
        // with the error's own description.
        link.OpenCommPort();
    } catch (const KestaError& e) {
        // The problem names the device; with --device that is the name the user knows.
        throw CliFailure{kExitPort,
                         m_device.isEmpty()
                             ? e.Description() + QStringLiteral(": ") + link.OpenProblem()
                             : QStringLiteral("Cannot Open Comm Port ") + link.OpenProblem()};
    }
}

// `quiet` decides whether the "found" count is progress, and the search starts its display at
// `start`. The result is the AppState's found list after the search.
QList<int> CliSession::Search(int start, int stop, bool oneSensor, bool quiet) {
    SearchOptions o;
    o.start = start;
    o.stop = stop;
    o.port = m_port;
    o.lastDisplayedIDTag = start;
    o.oneSensor = oneSensor;
    ConsoleSearchHost host(quiet);
    SearchForSensors(*m_app, host, o);
    return m_app->Found();
}

// With --id (1 to kMaxIDTag) only that tag is searched, stopping at the first sensor; otherwise
// the window's whole search range is searched. No answer is a sensor failure. Two or more answers
// are a usage error that lists them, for example "2 sensors answer (ID tags 3, 7)". A
// bootloader-only sensor is refused.
std::shared_ptr<Sensor> CliSession::Target() {
    const std::optional<int> id = m_args.Number(QStringLiteral("id"), 1, AppState::kMaxIDTag);
    const QList<int> found =
        id ? Search(*id, *id, true, true)
           : Search(Selections().StartSearchID, Selections().StopSearchID, false, true);
    if (found.isEmpty())
        throw CliFailure{kExitSensor,
                         id ? QStringLiteral("No sensor answers at ID tag %1").arg(*id)
                            : QStringLiteral("No sensor answers on port %1").arg(m_port)};
    if (found.size() > 1) {
        QStringList tags;
        for (int tag : found)
            tags << QString::number(tag);
        throw CliFailure{kExitUsage, QStringLiteral("%1 sensors answer (ID tags %2): name one "
                                                    "with --id")
                                         .arg(found.size())
                                         .arg(tags.join(QStringLiteral(", ")))};
    }
    std::shared_ptr<Sensor> sensor = m_app->SensorRef(found.first());
    if (sensor->BootloaderOnly())
        throw CliFailure{kExitSensor,
                         QStringLiteral("Sensor with ID Tag %1 needs to be programmed with "
                                        "firmware.")
                             .arg(found.first())};
    return sensor;
}

// The plus flag is passed as 1 or 0.
SensorDependentValues CliSession::RecordOf(Sensor& s) {
    return OndoModule::SetSensorDependentValues(s.SensorCode(), s.FWVersion(),
                                                s.PlusEnabled() ? 1 : 0);
}

// Limits come from the record and units from the arguments or the window's selections. The
// close-target caption is built in the chosen unit, with its factor and number format, so distance
// messages quote it as the window does.
EntryContext CliSession::Context(const SensorDependentValues& record) const {
    EntryContext c;
    c.record = record;
    c.limits = EditLimitsFor(record);
    c.distanceUnit = DistanceUnit();
    c.fahrenheit = Fahrenheit();
    // The distance messages quote the window's close-target box by its caption.
    const int unit = c.distanceUnit;
    c.closeTargetCaption = OndoModule::MinimumSensingRangeText(
        record, unit, DisplayTables::DistanceFactor(unit), [unit](double v) {
            return DisplayTables::FormatNumber(v, DisplayTables::DistanceFormat(unit));
        });
    return c;
}

int CliSession::DistanceUnit() const {
    return DistanceUnitOf(m_args);
}

bool CliSession::Fahrenheit() const {
    return FahrenheitOf(m_args);
}

// Static so it can be used without a session; without --units it falls back to the window's
// DistanceUnits.
int CliSession::DistanceUnitOf(const Arguments& args) {
    if (const std::optional<QString> units = args.Value(QStringLiteral("units")))
        return DistanceUnitNamed(*units);
    return Selections().DistanceUnits;
}

// Without --temperature the window's selection counts as Fahrenheit when nonzero. The value is
// upper-cased, so "f" is accepted; index 1 (F) means Fahrenheit, and any other value is a usage
// error.
bool CliSession::FahrenheitOf(const Arguments& args) {
    const std::optional<QString> t = args.Value(QStringLiteral("temperature"));
    if (!t)
        return Selections().TemperatureUnits != 0;
    const qsizetype unit = TemperatureUnitNames().indexOf(t->toUpper());
    if (unit < 0)
        throw CliFailure{kExitUsage,
                         QStringLiteral("--temperature takes C or F, not \"%1\"").arg(*t)};
    return unit == 1;
}

// Failing to open the port maps to the port code, an invalid argument to the usage code, and every
// other error to the sensor-level code, each keeping the error's description.
CliFailure CliSession::Failure(const KestaError& e) const {
    if (e.Number() == LinkErrors::errCannotOpenCommPort)
        return {kExitPort, e.Description()};
    if (e.Number() == KestaError::kInvalidArgument)
        return {kExitUsage, e.Description()};
    return {kExitSensor, e.Description()};
}
