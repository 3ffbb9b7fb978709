#pragma once

// The CE test's data-acquisition instrument on its own pseudo-terminal: a few of its ASCII
// commands, each ended by a carriage return, and after "start" a stream of records, each the
// marker "sc" and one 7-character reading in volts per channel of its scan list. It hangs on its
// own converter, which may be unplugged, and suffers the faults the control language sets.

#include "Converter.h"
#include "InstrumentFaults.h"
#include "SimSensor.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kestasim {

class Instrument {
public:
    // faults belongs to the caller and outlives the instrument.
    Instrument(bool fast, const InstrumentFaults* faults, const QString& link);
    bool Plug(QString* error);
    void Unplug();
    bool IsPlugged() const { return m_port.IsPlugged(); }
    QString Path() const { return m_port.DevicePath(); } // empty while unplugged
    QString LinkPath() const { return m_port.LinkPath(); }
    int MasterFd() const { return m_port.MasterFd(); }

    void OnReadable(SimClock::time_point now);
    // Emits the records that are due; volts(channel) reads the analog input. While unplugged the
    // instrument keeps its setup and nothing is due; once plugged in again it goes on.
    void Tick(SimClock::time_point now, const std::function<double(int)>& volts);
    std::optional<SimClock::time_point> NextDue() const;

    static QByteArray Reading(double volts); // exactly 7 characters

private:
    void Command(const QByteArray& line, SimClock::time_point now);
    void Write(const QByteArray& bytes);
    void PowerOff();

    Converter m_port;
    bool m_fast;
    const InstrumentFaults* m_faults;
    std::mt19937 m_rng{7}; // which records are spoilt, and how: the same on every run
    QByteArray m_line;
    std::vector<int> m_scanList{0}; // channel numbers, in scan order
    int m_srate = 750;
    bool m_running = false;
    SimClock::time_point m_next{};
};

} // namespace kestasim
