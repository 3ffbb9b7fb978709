/*
 * Opens a pseudo-terminal pair, sets the slave side to raw 19200-baud mode, keeps both descriptors
 * and records the slave's path for clients to open. Open closes any earlier pair first, so it can
 * be called again; Close and the destructor release whatever is held.
 */
#include "Pty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kestasim {

Pty::~Pty() {
    Close();
}

bool Pty::Open(QString* error) {
    Close();
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Raw: no echo, no line editing, no CR/LF translation; a client's own settings replace these.
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tcsetattr(slave, TCSANOW, &tio);
    // The master is non-blocking so the reader never waits on an empty pty; close-on-exec keeps
    // both ends out of child processes.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slave = slave;
    m_path = QString::fromLocal8Bit(name);
    return true;
}

void Pty::Close() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    m_path.clear();
}

} // namespace kestasim
