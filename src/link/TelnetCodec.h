#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// Telnet with the COM-PORT-CONTROL option (RFC 2217), as far as a serial bus needs it: data
// bytes of 255 doubled on the way out and undoubled on the way in, option negotiation answered
// and kept apart from the data, and the few port commands this program sends. Pure: no I/O.
class TelnetCodec {
public:
    static constexpr uint8_t kIac = 255;
    static constexpr uint8_t kDont = 254;
    static constexpr uint8_t kDo = 253;
    static constexpr uint8_t kWont = 252;
    static constexpr uint8_t kWill = 251;
    static constexpr uint8_t kSb = 250;
    static constexpr uint8_t kSe = 240;
    static constexpr uint8_t kNop = 241;
    static constexpr uint8_t kBinary = 0;
    static constexpr uint8_t kSuppressGoAhead = 3;
    static constexpr uint8_t kComPort = 44;
    // Client-to-server COM-PORT-CONTROL commands (the server answers each plus 100).
    static constexpr uint8_t kSetBaudRate = 1;
    static constexpr uint8_t kSetDataSize = 2;
    static constexpr uint8_t kSetParity = 3;
    static constexpr uint8_t kSetStopSize = 4;
    static constexpr uint8_t kSetControl = 5;
    static constexpr uint8_t kPurgeData = 12;
    static constexpr uint8_t kParityNone = 1;
    static constexpr uint8_t kOneStopBit = 1;
    static constexpr uint8_t kNoFlowControl = 1;
    // Purges the server's buffer of bytes received from the serial side and not yet sent on.
    static constexpr uint8_t kPurgeReceived = 1;

    // What a session starts with: this side will send binary and COM-PORT-CONTROL and asks the
    // server to send binary, then the line 19200,8,N,1 without flow control.
    QByteArray Opening();
    // Data for the wire, 255 doubled.
    static QByteArray Escape(const QByteArray& data);
    static QByteArray Escape(uint8_t byte) {
        return Escape(QByteArray(1, static_cast<char>(byte)));
    }
    static QByteArray PortCommand(uint8_t command, const QByteArray& value);
    static QByteArray PurgeReceived();

    // Takes bytes from the wire: appends the data bytes among them to *data and the answers the
    // negotiation needs to *replies. Commands may be split anywhere between calls. True when the
    // bytes held a command (anything but data).
    bool Feed(const QByteArray& wire, QByteArray* data, QByteArray* replies);
    // A command that means nothing: sent back at once, it acknowledges what the server sent.
    static QByteArray NoOperation();

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    static bool WeSend(uint8_t option);
    static bool WeAccept(uint8_t option);
    void Negotiate(uint8_t verb, uint8_t option, QByteArray* replies);

    State m_state = State::Data;
    uint8_t m_verb = 0;
    // Options in force (or asked for) for each direction, so that each request is answered once.
    std::array<bool, 256> m_will{};
    std::array<bool, 256> m_do{};
};
