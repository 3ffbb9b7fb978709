#pragma once

#include "CliCommon.h"

#include "core/AppState.h"
#include "core/EntryChecks.h"
#include "sensor/OndoModule.h"

#include <memory>

// One run of the command-line tool on the bus: the port opened as the window opens it, the
// window's search, and the sensor a command works on.
class CliSession {
public:
    explicit CliSession(const Arguments& args);
    ~CliSession();

    // The port number from --port, --device or the window's stored port.
    int PortNumber() const { return m_port; }
    // Opens the port; a port that cannot be opened ends the command with kExitPort.
    void Open();
    AppState& App() { return *m_app; }

    // The window's search over [start, stop] (one-sensor: stop at the first), with its messages
    // on stderr (quiet: the count of sensors found only on a terminal). Returns the ID tags
    // found, bootloader-only units included.
    QList<int> Search(int start, int stop, bool oneSensor, bool quiet = false);

    // The sensor the command means: --id N (searched for at that tag alone), or the only sensor
    // the stored search range finds. Ends the command when there is none, or several and no --id.
    // Bootloader-only units are refused unless allowed.
    std::shared_ptr<Sensor> Target();

    // The window's units (stored selections, or --units / --temperature) and the sensor's limits.
    EntryContext Context(const SensorDependentValues& record) const;
    // The distance unit (0 cm, 1 in, 2 ft, 3 m) and the temperature unit alone, for work
    // without a sensor.
    int DistanceUnit() const;
    bool Fahrenheit() const;
    // The same from a command line, before any session (the gateway's buses share them).
    static int DistanceUnitOf(const Arguments& args);
    static bool FahrenheitOf(const Arguments& args);
    // The port number of a device named by --device; ends the command when it is not there.
    static int PortOfDevice(const QString& device);
    static SensorDependentValues RecordOf(Sensor& sensor);
    // What --units and --temperature take, in the unit's order (0 cm, 1 in ...; C, F).
    static QStringList DistanceUnitNames();
    static QStringList TemperatureUnitNames();

    // Runs a bus operation, turning the link's errors into exit codes: a port that takes no byte
    // is kExitPort, no answer or a garbled one kExitSensor, a value the sensor object refuses
    // kExitUsage.
    template <class F> auto Guard(F&& work) -> decltype(work()) {
        try {
            return work();
        } catch (const KestaError& e) {
            throw Failure(e);
        }
    }
    CliFailure Failure(const KestaError& e) const;

private:
    const Arguments& m_args;
    int m_port = 1;
    QString m_device; // as given with --device
    std::unique_ptr<AppState> m_app;
};
