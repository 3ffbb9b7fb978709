#pragma once

// A USB serial converter as the program sees one: a device node (our pseudo-terminal) and,
// optionally, a symbolic link that names it for the port table. Unplugging closes both ends of
// the terminal, so a program holding the device open gets a hang-up and the node disappears, and
// removes the link; plugging in makes a fresh device and points the link at it, as udev does for
// a stable name. Whoever owns it serialises the calls.

#include "Pty.h"

#include <QString>

namespace kestasim {

class Converter {
public:
    Converter() = default;
    ~Converter() { Unplug(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    void SetLink(const QString& path) { m_link = path; } // empty: no link
    bool Plug(QString* error); // true when plugged in (also when it already was)
    void Unplug();
    bool IsPlugged() const { return m_pty.MasterFd() >= 0; }
    int MasterFd() const { return m_pty.MasterFd(); }
    QString DevicePath() const { return m_pty.SlavePath(); } // empty while unplugged
    QString LinkPath() const { return m_link; }

private:
    Pty m_pty;
    QString m_link;
};

} // namespace kestasim
