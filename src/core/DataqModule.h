#pragma once

#include "core/DataqRecords.h"
#include "link/SerialPort.h"

#include <QByteArray>
#include <QString>
#include <memory>

// One averaged reading of an instrument channel. ok false: no usable reading, problem says why.
struct DataqReading {
    bool ok = false;
    double volts = 0;
    int valuesRead = 0; // readings averaged (kDataqAveragedCount when all came)
    QString problem;
};

// The CE test's data-acquisition instrument on its own serial port (19200,n,8,1), found by
// number through the same port table as the sensor bus. It speaks ASCII commands ended by a
// carriage return and streams "sc" records after "start".
class DataqModule {
public:
    // Characters collected after "start" before a reading is worked out.
    static constexpr int kReplyChars = 174;
    // 174 characters take about 90 ms on the line; five times that is a silent instrument.
    static constexpr int kDefaultReplyTimeoutMs = 500;
    // A slower instrument gets a longer limit through the setting "CeTest/InstrumentReplyMs"
    // (milliseconds, 1 to 60000; anything else keeps the default). Read when a module is made.
    static int ConfiguredReplyTimeoutMs();

    explicit DataqModule(std::unique_ptr<SerialPort> port = CreateSystemSerialPort());
    ~DataqModule();
    DataqModule(const DataqModule&) = delete;
    DataqModule& operator=(const DataqModule&) = delete;

    // Closes the port when open, takes the number (kept even when the port does not open, so a
    // later attempt tries it again) and opens it. False with the reason in *error.
    bool OpenDataqPort(int portNumber, QString* error);
    void CloseDataqPort();
    bool IsOpen() const;
    int PortNumber() const { return m_portNumber; }

    // The text one character at a time, then a carriage return. A port that takes no byte (an
    // unplugged converter) is closed, so the next reading says so at once and a new open can
    // find the device again.
    void SendDataqCommand(const QString& text);

    // The full exchange for one channel: "float", "stop", "slist 1 xffff", the input emptied,
    // "slist 0 xGCC" (gain and channel), "srate 750", "start", then up to the reply time-out
    // (window events running meanwhile) for kReplyChars characters, "stop", and the average of
    // the readings. Never throws.
    DataqReading ReadDataqChannel(int channel, int gain);

    void SetReplyTimeoutMs(int ms) { m_replyTimeoutMs = ms; }
    int ReplyTimeoutMs() const { return m_replyTimeoutMs; }

    // "slist 0 x" and the three hex digits of gain × 256 + channel ("slist 0 x200").
    static QString ScanListCommand(int channel, int gain);

private:
    // Moves what the port holds into the receive buffer.
    void Receive();

    std::unique_ptr<SerialPort> m_port;
    int m_portNumber = 0;
    int m_replyTimeoutMs = kDefaultReplyTimeoutMs;
    QByteArray m_buffer;
    bool m_reading = false;
};
