/*
 * A test-side serial client that opens the device path raw at 19200 baud and non-blocking, writes
 * six-byte frames and reads replies against poll-based deadlines. Each frame is 0xAA, the ID tag,
 * the command, two argument bytes and an additive checksum. Exchange chains Discard, Send and
 * Read. Capture, WriteEeprom and WriteEepromWord build on those. The free functions start an
 * in-process SimBus for a test and record failures through gtest instead of throwing.
 */
#include "SimClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The device is opened at once; when that fails m_fd stays -1, so callers check IsOpen before use.
SimClient::SimClient(const QString& devicePath) : m_path(devicePath) {
    Reopen();
}

SimClient::~SimClient() {
    Close();
}

// Resetting m_fd to -1 makes a second Close, or the destructor after Close, do nothing.
void SimClient::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SimClient::Reopen() {
    Close();
    // O_NONBLOCK keeps read from ever blocking, so all waiting happens in poll. O_NOCTTY keeps the
    // pseudo-terminal from becoming the process's controlling terminal.
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    termios tio{};
    tcgetattr(m_fd, &tio);
    // Raw mode passes every byte unchanged: no echo, no line buffering and no translation of
    // control bytes.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tcsetattr(m_fd, TCSANOW, &tio);
    return true;
}

// The checksum is the sum of the five bytes before it modulo 256, 0xAA included. For id 1, command
// 3 and arguments 0, 0 that is 0xAA + 1 + 3 = 0xAE. The char casts keep only the low 8 bits of
// each int.
QByteArray SimClient::Frame(int id, int command, int low, int high) {
    QByteArray f;
    f.append(char(0xAA))
        .append(char(id))
        .append(char(command))
        .append(char(low))
        .append(char(high));
    uint8_t sum = 0;
    for (char c : f)
        sum = uint8_t(sum + uint8_t(c));
    return f.append(char(sum));
}

void SimClient::Write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        // On the non-blocking descriptor EAGAIN means the output is full, so the loop retries at
        // once. Any other error, or a zero-byte write, abandons the rest without a report.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void SimClient::Discard() {
    // tcflush drops what the driver holds. The read loop then drains whatever is still readable
    // and ends when read returns 0, or -1 with EAGAIN once the buffer is empty.
    tcflush(m_fd, TCIFLUSH);
    char buf[4096];
    while (::read(m_fd, buf, sizeof buf) > 0) {
    }
}

// Returns at most count bytes and fewer when the deadline passes or poll fails. The time left is
// recomputed on each pass, so the whole call waits no longer than timeout.
QByteArray SimClient::Read(int count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QByteArray out;
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            break;
        char buf[4096];
        const ssize_t n =
            ::read(m_fd, buf, std::min<size_t>(sizeof buf, size_t(count - out.size())));
        if (n > 0)
            out.append(buf, n);
    }
    return out;
}

// Collects bytes until none arrives for quiet milliseconds. There is no overall limit, so a steady
// stream keeps it reading.
QByteArray SimClient::ReadUntilQuiet(std::chrono::milliseconds quiet) {
    QByteArray out;
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(quiet.count())) <= 0)
            return out;
        char buf[4096];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.append(buf, n);
    }
}

bool SimClient::HungUp(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        // A poll timeout loops back, so the call ends only at the deadline (false) or on a hang-up
        // (true).
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            return true;
        char buf[256];
        // Buffered data is read and thrown away so that a later poll or read can see the end of
        // input. A read of 0 is that end.
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
}

std::optional<std::array<uint8_t, 6>> SimClient::Exchange(int id, int command, int low, int high,
                                                          std::chrono::milliseconds timeout) {
    // Emptying the buffer first makes stale bytes unable to pass as this frame's reply. The echoed
    // ID tag and the checksum are left for the caller to check.
    Discard();
    Send(id, command, low, high);
    const QByteArray r = Read(6, timeout);
    if (r.size() < 6)
        return std::nullopt;
    std::array<uint8_t, 6> out{};
    for (int i = 0; i < 6; ++i)
        out[size_t(i)] = uint8_t(r[i]);
    return out;
}

QByteArray SimClient::Capture(int id, bool shortPing, bool highGain, int expected) {
    Discard();
    // The short-ping and high-gain choices travel as the low and high argument bytes, each 1 or 0.
    Send(id, 100, shortPing ? 1 : 0, highGain ? 1 : 0);
    QByteArray w = Read(expected, 1500ms);
    // Anything past the expected count would show within a few more milliseconds.
    w += ReadUntilQuiet(30ms);
    return w;
}

bool SimClient::WriteEeprom(int id, int address, int value) {
    Send(id, 103, address, value);
    const auto r = Exchange(id, 104, address, 0);
    // Byte 3 of the read-back must equal the low 8 bits of value, so a value of 256 checks as 0.
    return r && (*r)[3] == uint8_t(value);
}

bool SimClient::WriteEepromWord(int id, int address, int value) {
    // The && stops after the low byte fails, and then the high byte is not written.
    return WriteEeprom(id, address, value & 255) && WriteEeprom(id, address + 1, value >> 8);
}

bool ChecksumOk(const std::array<uint8_t, 6>& r) {
    // The five-byte sum wraps modulo 256 through the uint8_t cast before it is compared.
    return uint8_t(r[0] + r[1] + r[2] + r[3] + r[4]) == r[5];
}

bool ChecksumOk(const QByteArray& six) {
    // A reply of any length other than six fails without its bytes being summed.
    if (six.size() != 6)
        return false;
    std::array<uint8_t, 6> r{};
    for (int i = 0; i < 6; ++i)
        r[size_t(i)] = uint8_t(six[i]);
    return ChecksumOk(r);
}

std::unique_ptr<kestasim::SimBus> StartSim(const QString& scenario, bool fast, bool instrument,
                                           const QString& trace) {
    kestasim::SimOptions o;
    o.scenario = scenario;
    o.fast = fast;
    o.instrument = instrument;
    o.traceFile = trace;
    auto bus = std::make_unique<kestasim::SimBus>(o);
    QString error;
    if (!bus->Start(&error)) {
        // ADD_FAILURE records a non-fatal failure, and the nullptr lets the caller's ASSERT_TRUE
        // stop the test.
        ADD_FAILURE() << "simulator did not start: " << error.toStdString();
        return nullptr;
    }
    return bus;
}

std::unique_ptr<kestasim::SimBus> StartSimJson(const QByteArray& json, bool fast) {
    // The static directory lives until the program exits, and the counter gives every call its own
    // file name.
    static QTemporaryDir dir;
    static int counter = 0;
    const QString path = dir.filePath(QStringLiteral("scenario%1.json").arg(++counter));
    QFile f(path);
    // No failure is recorded here; the nullptr is left for the caller's assertion.
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    f.write(json);
    f.close();
    return StartSim(path, fast);
}

std::unique_ptr<kestasim::SimBus> StartSimWithOnly(const char* addLine) {
    auto bus = StartSim(QStringLiteral("bootloader"));
    if (!bus)
        return nullptr;
    // Removes the unit at ID tag 1, then adds one from the control line. The reply must begin with
    // "ok", or the test fails and no bus is returned.
    bus->Control(QStringLiteral("remove 1"));
    const QString reply = bus->Control(QString::fromLatin1(addLine));
    if (!reply.startsWith(QLatin1String("ok"))) {
        ADD_FAILURE() << addLine << ": " << reply.toStdString();
        return nullptr;
    }
    return bus;
}
