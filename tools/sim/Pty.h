#pragma once

// A pseudo-terminal that looks like a serial device to whoever opens its slave side. We keep a
// slave descriptor of our own open, so a client may close and reopen the device at will without
// the master seeing a hang-up.

#include <QString>

namespace kestasim {

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Open(QString* error); // raw mode, 19200 baud, master non-blocking
    void Close();
    int MasterFd() const { return m_master; }
    QString SlavePath() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace kestasim
