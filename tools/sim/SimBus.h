#pragma once

// kesta-sim as a library: a virtual RS-485 bus of up to 32 sensors on a pseudo-terminal (and the
// CE-test data-acquisition instrument on a second one). Tests run it in-process on its own thread
// and steer it directly; the kesta-sim program is a thin main around it.
//
// This code is deliberately independent of the program's link and sensor classes, so a fault
// there cannot hide itself by being mirrored here.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace kestasim {

struct SimOptions {
    QString scenario = QStringLiteral("demo"); // built-in name or path of a JSON scenario file
    QString bundle;    // a support bundle to replay instead of the scenario (see BundleReplay.h)
    bool fast = false; // no wire timing
    double turnaroundMs = 2.0; // sensor's answer delay after a complete frame
    bool instrument = false;   // also open the instrument's pseudo-terminal
    QString traceFile;         // every frame in and out, time-stamped (optional)
    bool singleWire = false;   // the wiring echoes every byte (also per scenario)

    // Symbolic links that name the devices, as a port table entry does; each follows its device
    // when the converter is unplugged (the link goes) and plugged in again (it points at the new
    // device). An existing link is replaced, any other file there is refused. Empty: no link.
    QString link;           // the bus
    QString instrumentLink; // the instrument (setting it opens the instrument too)
};

class SimBus {
public:
    explicit SimBus(const SimOptions& options);
    ~SimBus(); // stops the thread, closes the pseudo-terminals and removes the links
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Loads the scenario, opens the pseudo-terminal(s) and starts serving. False with a reason
    // (unknown scenario, malformed file, no pty, a link path taken by another file) in *error.
    bool Start(QString* error);
    void Stop();

    // The devices as they are now: a new one after each plug, empty while unplugged (and the
    // instrument's empty without one). "link unplug|plug" and "instrument unplug|plug" move them.
    QString DevicePath() const; // the bus device the program opens
    QString InstrumentDevicePath() const;

    // One line of the control language (the same as stdin and --control); returns the reply.
    QString Control(const QString& line);

    // Direct steering, safe from any thread.
    bool HasSensor(int idTag) const;
    std::array<uint8_t, 256> Eeprom(int idTag) const;
    void SetEepromByte(int idTag, int address, uint8_t value);
    // Frames the bus received that were well formed (any ID tag), per command code (-1: all),
    // since the last ResetCounters.
    int FramesReceived(int command = -1) const;
    void ResetCounters();

    // The sensor's analog output as it stands (mV, or uA on current-output models); 0 if absent.
    double AnalogOutput(int idTag) const;
    QString ScenarioName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace kestasim
