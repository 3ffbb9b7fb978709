/*
 * Opens a pseudo-terminal in raw mode and lets a test act as the serial peer on its master side.
 * Write loops until every byte is taken. Read collects up to a count within one deadline.
 * ReadUntilQuiet gathers bytes until none arrive for a given span. Both readers poll before each
 * read, so a silent line ends them instead of blocking. Unplug closes both kept descriptors and
 * sets them to -1.
 */
#include "support/PtyPair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // On failure both descriptors stay -1, so IsValid reports false and the slave path stays
    // empty.
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios tio{};
    tcgetattr(slave, &tio);
    // Raw mode turns off echo, line editing and byte translation, so frame bytes such as 0xAA or
    // 0x0D pass through unchanged.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    m_master = master;
    m_slaveKeepOpen = slave;
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair() {
    if (m_slaveKeepOpen >= 0)
        ::close(m_slaveKeepOpen);
    if (m_master >= 0)
        ::close(m_master);
}

void PtyPair::Write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n < 0) {
            // An interrupted or would-block write is retried at once; any other error drops the
            // remaining bytes.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        done += n;
    }
}

QByteArray PtyPair::Read(int count, std::chrono::milliseconds timeout) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + timeout;
    QByteArray out;
    while (out.size() < count) {
        // The remaining time is recomputed on each pass, so several partial reads share one
        // timeout: with 100 ms given and 30 ms spent, poll waits at most 70 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[512];
        // Reads no more than is still missing, so bytes beyond `count` stay queued for the next
        // call.
        const ssize_t n = ::read(m_master, buf, std::min<size_t>(sizeof buf, count - out.size()));
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QByteArray PtyPair::ReadUntilQuiet(std::chrono::milliseconds quiet) {
    QByteArray out;
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            return out;
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.append(buf, n);
    }
}

void PtyPair::Unplug() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    if (m_slaveKeepOpen >= 0)
        ::close(m_slaveKeepOpen);
    m_slaveKeepOpen = -1;
}
