#pragma once

#include "link/SerialPort.h"

#include <QSerialPort>

class QtSerialPort : public SerialPort {
public:
    bool Open(int number, QString* error) override;
    void Close() override;
    bool IsOpen() const override;
    bool WriteByte(uint8_t byte) override;
    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool WaitForInput(int milliseconds) override;

    // Why `device` did not open, in words a technician can act on: no such device, in use by
    // another program, or no permission (with the group to join).
    static QString OpenProblemText(const QString& device, QSerialPort::SerialPortError error,
                                   const QString& systemText);

private:
    QSerialPort m_port;
};
