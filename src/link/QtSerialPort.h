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

private:
    QSerialPort m_port;
};
