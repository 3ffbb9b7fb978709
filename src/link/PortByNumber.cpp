/*
 * Forwards each port call to a port chosen at Open: a network port when the number's path has a
 * network scheme, otherwise a local serial port. Before the first Open, every call answers as a
 * closed port would (false, 0 or -1).
 */
#include "link/PortByNumber.h"

#include "link/NetworkAddress.h"
#include "link/NetworkSerialPort.h"
#include "link/PortTable.h"
#include "link/QtSerialPort.h"

std::unique_ptr<SerialPort> CreateSystemSerialPort() {
    return std::make_unique<PortByNumber>();
}

bool PortByNumber::Open(int number, QString* error) {
    Close();
    // The kind is chosen anew at each Open, so a number remapped in the table between opens gets
    // the right port; the old port is closed before it is replaced.
    if (NetworkAddress::LooksLikeOne(PortTable::DevicePath(number)))
        m_port = std::make_unique<NetworkSerialPort>();
    else
        m_port = std::make_unique<QtSerialPort>();
    return m_port->Open(number, error);
}

void PortByNumber::Close() {
    if (m_port)
        m_port->Close();
}

bool PortByNumber::IsOpen() const {
    return m_port && m_port->IsOpen();
}

bool PortByNumber::WriteByte(uint8_t byte) {
    return m_port && m_port->WriteByte(byte);
}

int PortByNumber::BytesWaiting() {
    return m_port ? m_port->BytesWaiting() : 0;
}

int PortByNumber::ReadByte() {
    return m_port ? m_port->ReadByte() : -1;
}

void PortByNumber::DiscardInput() {
    if (m_port)
        m_port->DiscardInput();
}

bool PortByNumber::WaitForInput(int milliseconds) {
    return m_port && m_port->WaitForInput(milliseconds);
}

int PortByNumber::ExtraResponseMs() const {
    return m_port ? m_port->ExtraResponseMs() : 0;
}
