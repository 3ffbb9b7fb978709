#pragma once

#include <QString>
#include <optional>

// Where a bus behind the network is: "tcp://HOST:PORT" (raw bytes; the device server fixes the
// line at 19200,n,8,1) or "rfc2217://HOST:PORT" (Telnet with COM-PORT-CONTROL: this program sets
// the line itself), optionally followed by "?allowance=MS", the extra time every answer gets for
// the round trip. Host and port are data only: they go to the socket and nowhere else.
struct NetworkAddress {
    enum class Mode { Raw, Rfc2217 };
    static constexpr int kMostAllowanceMs = 2000;

    Mode mode = Mode::Raw;
    QString host;
    quint16 port = 0;
    int allowanceMs = 0;

    // Nothing for a text that is not a network address (a device path, a typo); *why says what
    // is wrong with one that looks like an address but is not usable.
    static std::optional<NetworkAddress> Parse(const QString& text, QString* why = nullptr);
    // True when `text` names a network port at all (its scheme), usable or not.
    static bool LooksLikeOne(const QString& text);
    QString ToString() const;
    // "HOST:PORT", IPv6 hosts in brackets: for messages.
    QString HostAndPort() const;
};
