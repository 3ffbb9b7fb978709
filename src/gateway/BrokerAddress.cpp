#include "gateway/BrokerAddress.h"

#include <QUrl>

std::optional<BrokerAddress> BrokerAddress::Parse(const QString& text, QString* problem) {
    // StrictMode makes a malformed URL invalid instead of quietly corrected.
    const QUrl url(text, QUrl::StrictMode);
    // A password typed into the URL is not repeated in the message (messages end up in logs).
    const QString shown = url.isValid() ? url.toString(QUrl::RemoveUserInfo) : text;
    // `problem` must not be null: every refusal writes through it.
    auto refuse = [&](const QString& why) {
        *problem = QStringLiteral("--mqtt takes mqtt://HOST:PORT, not \"%1\": %2").arg(shown, why);
        return std::nullopt;
    };
    if (!url.isValid())
        return refuse(url.errorString());
    if (url.scheme() == QLatin1String("mqtts"))
        return refuse(QStringLiteral("TLS (mqtts://) is not supported"));
    if (url.scheme() != QLatin1String("mqtt"))
        return refuse(QStringLiteral("the scheme must be mqtt://"));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("no host"));
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return refuse(QStringLiteral("credentials never go on the command line (see "
                                     "--credentials)"));
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return refuse(QStringLiteral("no path is taken (the topic prefix is --topic)"));
    BrokerAddress a;
    a.host = url.host();
    a.port = url.port(1883);
    if (a.port < 1 || a.port > 65535)
        return refuse(QStringLiteral("the port must be 1 to 65535"));
    return a;
}
