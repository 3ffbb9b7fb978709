/*
 * Carries a serial line over Telnet with the Com Port Control option. Opening announces the
 * options and sets 19200 baud, 8 data bits, no parity, one stop bit and no flow control.
 * PortCommand wraps each setting as a subnegotiation, and Escape doubles IAC in its value. Feed
 * separates data from commands byte by byte, keeping m_state and m_verb between calls so that a
 * command split across reads still parses. It passes option requests to Negotiate, which uses
 * m_will and m_do to answer each change of state once.
 */
#include "link/TelnetCodec.h"

namespace {
QByteArray Command(uint8_t verb, uint8_t option) {
    QByteArray c;
    c.append(static_cast<char>(TelnetCodec::kIac));
    c.append(static_cast<char>(verb));
    c.append(static_cast<char>(option));
    return c;
}
} // namespace

// The Com Port option is offered by us but refused when the server offers it in return.
bool TelnetCodec::WeSend(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}

bool TelnetCodec::WeAccept(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

QByteArray TelnetCodec::Opening() {
    QByteArray out;
    for (uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) {
        // Options are marked as requested before the request goes out, so the server's agreeing
        // reply draws no second reply from Negotiate.
        m_will[option] = true;
        out += Command(kWill, option);
    }
    for (uint8_t option : {kBinary, kSuppressGoAhead}) {
        m_do[option] = true;
        out += Command(kDo, option);
    }
    const uint32_t baud = 19200;
    QByteArray rate;
    // The baud rate goes as four bytes, most significant first: 19200 becomes 0x00 0x00 0x4B 0x00.
    for (int shift = 24; shift >= 0; shift -= 8)
        rate.append(static_cast<char>((baud >> shift) & 0xFF));
    out += PortCommand(kSetBaudRate, rate);
    out += PortCommand(kSetDataSize, QByteArray(1, 8));
    out += PortCommand(kSetParity, QByteArray(1, static_cast<char>(kParityNone)));
    out += PortCommand(kSetStopSize, QByteArray(1, static_cast<char>(kOneStopBit)));
    out += PortCommand(kSetControl, QByteArray(1, static_cast<char>(kNoFlowControl)));
    return out;
}

QByteArray TelnetCodec::Escape(const QByteArray& data) {
    QByteArray out;
    out.reserve(data.size() + 2);
    for (char c : data) {
        out.append(c);
        // A value byte equal to IAC is doubled so the server does not take it as the start of a
        // command.
        if (static_cast<uint8_t>(c) == kIac)
            out.append(c);
    }
    return out;
}

QByteArray TelnetCodec::PortCommand(uint8_t command, const QByteArray& value) {
    QByteArray out;
    out.append(static_cast<char>(kIac));
    out.append(static_cast<char>(kSb));
    out.append(static_cast<char>(kComPort));
    out.append(static_cast<char>(command));
    out += Escape(value);
    out.append(static_cast<char>(kIac));
    out.append(static_cast<char>(kSe));
    return out;
}

QByteArray TelnetCodec::PurgeReceived() {
    return PortCommand(kPurgeData, QByteArray(1, static_cast<char>(kPurgeReceived)));
}

// A known option gets a reply only when its state changes. For example, DO for an option already
// in m_will draws nothing, which avoids endless acknowledgement loops. An unsupported option is
// refused with WONT or DONT every time it is asked for.
void TelnetCodec::Negotiate(uint8_t verb, uint8_t option, QByteArray* replies) {
    switch (verb) {
    case kDo:
        if (!WeSend(option))
            *replies += Command(kWont, option);
        else if (!m_will[option]) {
            m_will[option] = true;
            *replies += Command(kWill, option);
        }
        break;
    case kDont:
        if (m_will[option]) {
            m_will[option] = false;
            *replies += Command(kWont, option);
        }
        break;
    case kWill:
        if (!WeAccept(option))
            *replies += Command(kDont, option);
        else if (!m_do[option]) {
            m_do[option] = true;
            *replies += Command(kDo, option);
        }
        break;
    case kWont:
        if (m_do[option]) {
            m_do[option] = false;
            *replies += Command(kDont, option);
        }
        break;
    default:
        break;
    }
}

QByteArray TelnetCodec::NoOperation() {
    QByteArray c;
    c.append(static_cast<char>(kIac));
    c.append(static_cast<char>(kNop));
    return c;
}

bool TelnetCodec::Feed(const QByteArray& wire, QByteArray* data, QByteArray* replies) {
    bool command = false;
    for (char c : wire) {
        const auto b = static_cast<uint8_t>(c);
        // The result is true when the chunk held any command byte, including bytes that continue a
        // command begun in an earlier call.
        command = command || m_state != State::Data || b == kIac;
        switch (m_state) {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                data->append(c);
            break;
        case State::Iac:
            // A doubled IAC outside a subnegotiation is one data byte of value 255.
            if (b == kIac) {
                data->append(c);
                m_state = State::Data;
            } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
                m_verb = b;
                m_state = State::Option;
            } else if (b == kSb) {
                m_state = State::Sub;
            } else {
                m_state = State::Data; // NOP, go-ahead and the like carry nothing for us
            }
            break;
        case State::Option:
            Negotiate(m_verb, b, replies);
            m_state = State::Data;
            break;
        case State::Sub:
            // The server's answers to port commands and its notifications are not data.
            if (b == kIac)
                m_state = State::SubIac;
            break;
        case State::SubIac:
            // IAC followed by anything but SE, such as a doubled IAC, stays inside the
            // subnegotiation.
            m_state = b == kSe ? State::Data : State::Sub;
            break;
        }
    }
    return command;
}
