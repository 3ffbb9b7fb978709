#pragma once

#include <QString>
#include <optional>

// Where the broker listens, from "mqtt://HOST[:PORT]" (1883 when no port is given).
struct BrokerAddress {
    QString host;
    int port = 1883;

    QString Text() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
    // nullopt with the reason in *problem for anything else (another scheme, no host, a port
    // outside 1 to 65535, a path).
    static std::optional<BrokerAddress> Parse(const QString& url, QString* problem);
};
