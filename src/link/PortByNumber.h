#pragma once

#include "link/SerialPort.h"

#include <memory>

// The port the program opens by number: a local serial device or a network port, chosen by what
// the port table says the number means at the moment it is opened.
class PortByNumber : public SerialPort {
public:
    bool Open(int number, QString* error) override;
    void Close() override;
    bool IsOpen() const override;
    bool WriteByte(uint8_t byte) override;
    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool WaitForInput(int milliseconds) override;
    int ExtraResponseMs() const override;

private:
    std::unique_ptr<SerialPort> m_port;
};
