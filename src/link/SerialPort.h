#pragma once

#include <QString>
#include <cstdint>
#include <memory>

// Exactly what the sensor link needs from a serial port. Ports are known by number; the port
// table says which device a number means.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens port `number` at 19200,n,8,1 without flow control. On failure returns false and
    // says why in *error.
    virtual bool Open(int number, QString* error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool WriteByte(uint8_t byte) = 0;
    virtual int BytesWaiting() = 0;
    // The next received byte, or -1 when none is waiting.
    virtual int ReadByte() = 0;
    virtual void DiscardInput() = 0;
    // Blocks until more input arrives or `milliseconds` pass (never spins); true when input came.
    virtual bool WaitForInput(int milliseconds) = 0;
    // Extra time every answer is given on top of the link's own time-outs: the round trip of a
    // port behind the network. Nothing for a local device.
    virtual int ExtraResponseMs() const { return 0; }
};

// The serial port implementation the program uses: a local device (QSerialPort) or a bus behind
// the network, whichever the port table says the number means when it is opened.
std::unique_ptr<SerialPort> CreateSystemSerialPort();
