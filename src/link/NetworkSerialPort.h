#pragma once

#include "link/NetworkAddress.h"
#include "link/SerialPort.h"
#include "link/TelnetCodec.h"

#include <QByteArray>
#include <QTcpSocket>

// A bus behind the network: a serial device server or ser2net, raw or RFC 2217. To the link it
// is a port like any other. A connection that drops leaves the port open but dead, as an
// unplugged converter leaves its device: writes fail, nothing arrives, until it is reopened.
class NetworkSerialPort : public SerialPort {
public:
    static constexpr int kConnectTimeoutMs = 2000;
    // A look whether a server accepts (reconnecting, the port list) must not hold the window.
    static constexpr int kProbeTimeoutMs = 300;

    NetworkSerialPort();
    ~NetworkSerialPort() override;

    bool Open(int number, QString* error) override;
    bool OpenAddress(const NetworkAddress& address, QString* error);
    void Close() override;
    bool IsOpen() const override { return m_open; }
    bool WriteByte(uint8_t byte) override;
    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool WaitForInput(int milliseconds) override;
    int ExtraResponseMs() const override { return m_address.allowanceMs; }

    // True when the connection of the port open under `number` is up; for a port not open here,
    // whether its server accepts a connection now.
    static bool Reachable(int number);
    // Connects within `timeoutMs`, running events meanwhile when there is an event loop. On
    // failure says why, naming the host.
    static bool Connect(QTcpSocket& socket, const NetworkAddress& address, int timeoutMs,
                        QString* error);

private:
    bool Connected();
    // Takes what the socket holds (waiting up to `milliseconds` for it) into the input.
    void Pump(int milliseconds);

    QTcpSocket m_socket;
    NetworkAddress m_address;
    TelnetCodec m_telnet;
    QByteArray m_input;
    qsizetype m_readPos = 0;
    int m_number = 0;
    bool m_open = false;
};
