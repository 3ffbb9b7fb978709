#include "link/NetworkAddress.h"

#include <QRegularExpression>

namespace {
const QString kRaw = QStringLiteral("tcp://");
const QString kTelnet = QStringLiteral("rfc2217://");
} // namespace

bool NetworkAddress::LooksLikeOne(const QString& text) {
    return text.startsWith(kRaw, Qt::CaseInsensitive) ||
           text.startsWith(kTelnet, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> NetworkAddress::Parse(const QString& text, QString* why) {
    auto fail = [why](const QString& reason) -> std::optional<NetworkAddress> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!LooksLikeOne(text))
        return fail(QStringLiteral("a network port starts with tcp:// or rfc2217://"));
    NetworkAddress a;
    a.mode = text.startsWith(kRaw, Qt::CaseInsensitive) ? Mode::Raw : Mode::Rfc2217;
    // Only the scheme's length is dropped, so a mixed-case scheme still leaves exactly HOST:PORT
    // with the optional allowance.
    const QString rest = text.mid(a.mode == Mode::Raw ? kRaw.size() : kTelnet.size());
    // A host name, an IPv4 address or a bracketed IPv6 address; letters, digits, dots, dashes
    // and colons only, so nothing in it can mean more than a host.
    static const QRegularExpression shape(QStringLiteral(
        "^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.-]+):(\\d{1,5})(?:\\?allowance=(\\d{1,4}))?$"));
    const QRegularExpressionMatch m = shape.match(rest);
    if (!m.hasMatch())
        return fail(QStringLiteral("\"%1\" is not HOST:PORT").arg(rest));
    a.host = m.captured(1);
    if (a.host.startsWith(QLatin1Char('[')))
        a.host = a.host.mid(1, a.host.size() - 2);
    const int port = m.captured(2).toInt();
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("TCP port %1 is outside 1 to 65535").arg(port));
    a.port = static_cast<quint16>(port);
    a.allowanceMs = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (a.allowanceMs > kMostAllowanceMs)
        return fail(QStringLiteral("an allowance of %1 ms is more than the %2 ms allowed")
                        .arg(a.allowanceMs)
                        .arg(kMostAllowanceMs));
    return a;
}

QString NetworkAddress::HostAndPort() const {
    const QString h =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

QString NetworkAddress::ToString() const {
    QString s = (mode == Mode::Raw ? kRaw : kTelnet) + HostAndPort();
    // An allowance of 0 is left out, which is also what Parse gives when none was written, so the
    // text parses back to the same address.
    if (allowanceMs > 0)
        s += QStringLiteral("?allowance=%1").arg(allowanceMs);
    return s;
}
