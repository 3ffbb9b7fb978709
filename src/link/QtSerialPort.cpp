#include "link/QtSerialPort.h"

#include "link/PortTable.h"

bool QtSerialPort::Open(int number, QString* error) {
    Close();
    const QString device = PortTable::DevicePath(number);
    if (device.isEmpty()) {
        if (error)
            *error = QStringLiteral("no device is known as port %1").arg(number);
        return false;
    }
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (error)
            *error = OpenProblemText(device, m_port.error(), m_port.errorString());
        return false;
    }
    // Line settings that a pseudo-terminal or an odd driver refuses are not fatal: the
    // device is open and the peer decides whether it understands us.
    m_port.setBaudRate(QSerialPort::Baud19200);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.clearError();
    return true;
}

QString QtSerialPort::OpenProblemText(const QString& device, QSerialPort::SerialPortError error,
                                      const QString& systemText) {
    // Qt locks a port it opens and claims it exclusively; another program holding it shows as a
    // permission error about the lock, or as a busy device.
    const bool inUse = (error == QSerialPort::PermissionError || error == QSerialPort::OpenError) &&
                       (systemText.contains(QLatin1String("lock"), Qt::CaseInsensitive) ||
                        systemText.contains(QLatin1String("busy"), Qt::CaseInsensitive));
    if (inUse)
        return QStringLiteral("%1 is in use by another program").arg(device);
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("%1: no such device (is the converter plugged in?)").arg(device);
    case QSerialPort::PermissionError:
        return QStringLiteral("%1: permission denied (add yourself to the dialout group: sudo "
                              "adduser $USER dialout, then log in again)")
            .arg(device);
    default:
        return device + QStringLiteral(": ") + systemText;
    }
}

void QtSerialPort::Close() {
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialPort::IsOpen() const {
    return m_port.isOpen();
}

bool QtSerialPort::WriteByte(uint8_t byte) {
    if (!m_port.isOpen())
        return false;
    const char c = static_cast<char>(byte);
    if (m_port.write(&c, 1) != 1)
        return false;
    // QSerialPort only buffers the byte; the driver sees it when the buffer is pushed out, and
    // that is where an unplugged converter or a hung-up line fails. A byte the driver refused is
    // dropped, so that it cannot go out later in front of another frame.
    if (m_port.flush() || m_port.bytesToWrite() == 0)
        return true;
    m_port.clear(QSerialPort::Output);
    return false;
}

int QtSerialPort::BytesWaiting() {
    if (!m_port.isOpen())
        return 0;
    // bytesAvailable() only counts what Qt has already pulled from the driver; a zero-time wait
    // pulls in whatever the driver holds without blocking.
    m_port.waitForReadyRead(0);
    return static_cast<int>(m_port.bytesAvailable());
}

int QtSerialPort::ReadByte() {
    if (!m_port.isOpen())
        return -1;
    char c = 0;
    if (m_port.bytesAvailable() == 0)
        m_port.waitForReadyRead(0);
    if (m_port.read(&c, 1) != 1)
        return -1;
    return static_cast<uint8_t>(c);
}

void QtSerialPort::DiscardInput() {
    if (!m_port.isOpen())
        return;
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
}

bool QtSerialPort::WaitForInput(int milliseconds) {
    if (!m_port.isOpen())
        return false;
    return m_port.waitForReadyRead(std::max(0, milliseconds));
}
