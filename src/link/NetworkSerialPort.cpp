#include "link/NetworkSerialPort.h"

#include "base/Wait.h"
#include "link/PortTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

namespace {
// The network ports open in this process, by number: whether a port's connection is still up is
// asked of the port that holds it, not of a second connection the server might refuse.
QHash<int, NetworkSerialPort*>& OpenPorts() {
    static QHash<int, NetworkSerialPort*> ports;
    return ports;
}

// Begins with HOST:PORT, as a device's problem begins with its path.
QString Reason(const QTcpSocket& socket, const NetworkAddress& address) {
    const QString where = address.HostAndPort() + QStringLiteral(": ");
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return where + QStringLiteral("connection refused (is the device server or ser2net "
                                      "running and listening on TCP port %1?)")
                           .arg(address.port);
    case QAbstractSocket::HostNotFoundError:
        return where + QStringLiteral("host %1 is not known (check the name)").arg(address.host);
    case QAbstractSocket::NetworkError:
        return where + QStringLiteral("cannot be reached (%1)").arg(socket.errorString());
    default:
        return where + socket.errorString();
    }
}
} // namespace

NetworkSerialPort::NetworkSerialPort() = default;

NetworkSerialPort::~NetworkSerialPort() {
    Close();
}

bool NetworkSerialPort::Connect(QTcpSocket& socket, const NetworkAddress& address, int timeoutMs,
                                QString* error) {
    socket.connectToHost(address.host, address.port);
    QElapsedTimer elapsed;
    elapsed.start();
    if (QCoreApplication::instance()) {
        // The lookup and the connect move on with the events; the window keeps answering.
        while (socket.state() != QAbstractSocket::ConnectedState &&
               socket.state() != QAbstractSocket::UnconnectedState && elapsed.elapsed() < timeoutMs)
            ProcessEventsBriefly();
    } else {
        socket.waitForConnected(timeoutMs);
    }
    if (socket.state() == QAbstractSocket::ConnectedState)
        return true;
    const bool timedOut = socket.state() != QAbstractSocket::UnconnectedState ||
                          socket.error() == QAbstractSocket::SocketTimeoutError;
    if (error)
        *error = timedOut ? QStringLiteral("%1: no answer within %2 s (is the device server "
                                           "on and reachable?)")
                                .arg(address.HostAndPort())
                                .arg(timeoutMs / 1000.0)
                          : Reason(socket, address);
    socket.abort();
    return false;
}

bool NetworkSerialPort::Open(int number, QString* error) {
    Close();
    const QString text = PortTable::DevicePath(number);
    QString why;
    const std::optional<NetworkAddress> address = NetworkAddress::Parse(text, &why);
    if (!address) {
        if (error)
            *error = text.isEmpty() ? QStringLiteral("no device is known as port %1").arg(number)
                                    : QStringLiteral("port %1: %2").arg(number).arg(why);
        return false;
    }
    m_number = number;
    return OpenAddress(*address, error);
}

bool NetworkSerialPort::OpenAddress(const NetworkAddress& address, QString* error) {
    Close();
    m_address = address;
    m_telnet = TelnetCodec();
    m_input.clear();
    m_readPos = 0;
    if (!Connect(m_socket, address, kConnectTimeoutMs, error))
        return false;
    // Six-byte frames go out byte by byte; waiting to gather them would cost every exchange a
    // round trip.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_address.mode == NetworkAddress::Mode::Rfc2217) {
        m_socket.write(m_telnet.Opening());
        m_socket.flush();
    }
    m_open = true;
    if (m_number != 0)
        OpenPorts().insert(m_number, this);
    return true;
}

void NetworkSerialPort::Close() {
    if (m_number != 0 && OpenPorts().value(m_number) == this)
        OpenPorts().remove(m_number);
    m_open = false;
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.flush();
        m_socket.abort();
    }
}

bool NetworkSerialPort::Connected() {
    if (!m_open)
        return false;
    Pump(0);
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void NetworkSerialPort::Pump(int milliseconds) {
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        // A dropped connection has nothing more to give; its wait is slept out, never spun.
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(milliseconds);
    const QByteArray wire = m_socket.readAll();
    if (wire.isEmpty())
        return;
    if (m_readPos > 0 && m_readPos == m_input.size()) {
        m_input.clear();
        m_readPos = 0;
    }
    if (m_address.mode == NetworkAddress::Mode::Raw) {
        m_input += wire;
        return;
    }
    QByteArray replies;
    // The server answers each purge at once and its next data soon after; left unacknowledged,
    // that data would wait for the system's delayed acknowledgement (tens of milliseconds) before
    // the server may send it. Anything sent back acknowledges at once.
    if (m_telnet.Feed(wire, &m_input, &replies) && replies.isEmpty())
        replies = TelnetCodec::NoOperation();
    if (!replies.isEmpty()) {
        m_socket.write(replies);
        m_socket.flush();
    }
}

bool NetworkSerialPort::WriteByte(uint8_t byte) {
    if (!Connected())
        return false;
    const QByteArray out = m_address.mode == NetworkAddress::Mode::Raw
                               ? QByteArray(1, static_cast<char>(byte))
                               : TelnetCodec::Escape(byte);
    if (m_socket.write(out) != out.size())
        return false;
    m_socket.flush();
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

int NetworkSerialPort::BytesWaiting() {
    if (!m_open)
        return 0;
    Pump(0);
    return static_cast<int>(m_input.size() - m_readPos);
}

int NetworkSerialPort::ReadByte() {
    if (!m_open)
        return -1;
    if (m_readPos == m_input.size())
        Pump(0);
    if (m_readPos == m_input.size())
        return -1;
    return static_cast<uint8_t>(m_input.at(m_readPos++));
}

void NetworkSerialPort::DiscardInput() {
    if (!m_open)
        return;
    Pump(0);
    m_input.clear();
    m_readPos = 0;
    // Bytes the server still holds from the serial side are as stale as those here.
    if (m_address.mode == NetworkAddress::Mode::Rfc2217 &&
        m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.write(TelnetCodec::PurgeReceived());
        m_socket.flush();
    }
}

bool NetworkSerialPort::WaitForInput(int milliseconds) {
    if (!m_open)
        return false;
    const qsizetype before = m_input.size() - m_readPos;
    if (before > 0)
        return true;
    Pump(std::max(0, milliseconds));
    return m_input.size() - m_readPos > before;
}

bool NetworkSerialPort::Reachable(int number) {
    if (NetworkSerialPort* open = OpenPorts().value(number))
        return open->Connected();
    const std::optional<NetworkAddress> address =
        NetworkAddress::Parse(PortTable::DevicePath(number));
    if (!address)
        return false;
    QTcpSocket probe;
    probe.connectToHost(address->host, address->port);
    const bool up = probe.waitForConnected(kProbeTimeoutMs);
    probe.abort();
    return up;
}
