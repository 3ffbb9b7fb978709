#pragma once

// The CE test's data-acquisition instrument on its own pseudo-terminal: a few of its ASCII
// commands, each ended by a carriage return, and after "start" a stream of records, each the
// marker "sc" and one 7-character reading in volts per channel of its scan list.

#include "Pty.h"
#include "SimSensor.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kestasim {

class Instrument {
public:
    explicit Instrument(bool fast) : m_fast(fast) {}
    bool Open(QString* error);
    QString Path() const { return m_pty.SlavePath(); }
    int MasterFd() const { return m_pty.MasterFd(); }

    void OnReadable(SimClock::time_point now);
    // Emits the records that are due; volts(channel) reads the analog input.
    void Tick(SimClock::time_point now, const std::function<double(int)>& volts);
    std::optional<SimClock::time_point> NextDue() const;

    static QByteArray Reading(double volts); // exactly 7 characters

private:
    void Command(const QByteArray& line, SimClock::time_point now);
    void Write(const QByteArray& bytes);

    Pty m_pty;
    bool m_fast;
    QByteArray m_line;
    std::vector<int> m_scanList{0}; // channel numbers, in scan order
    int m_srate = 750;
    bool m_running = false;
    SimClock::time_point m_next{};
};

} // namespace kestasim
