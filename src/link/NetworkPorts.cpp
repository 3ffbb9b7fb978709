/*
 * Reads and writes the network entries of the port table. PortTable::DevicePath resolves each
 * number, and the settings store's Ports keys hold the entries. A number counts as a network port
 * when its resolved path has a network scheme.
 */
#include "link/NetworkPorts.h"

#include "link/PortTable.h"

#include <QSettings>

namespace {
constexpr int kHighestPort = 256;

QString Key(int number) {
    return QStringLiteral("Ports/%1").arg(number);
}

QSettings SettingsStore() {
    return QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
}
} // namespace

bool NetworkPorts::IsNetwork(int number) {
    return NetworkAddress::LooksLikeOne(PortTable::DevicePath(number));
}

std::optional<NetworkAddress> NetworkPorts::AddressOf(int number) {
    return NetworkAddress::Parse(PortTable::DevicePath(number));
}

QList<int> NetworkPorts::Numbers() {
    QList<int> numbers;
    for (int n = 1; n <= kHighestPort; ++n)
        if (IsNetwork(n))
            numbers << n;
    return numbers;
}

// Gives 0 when every number from 1 to 256 already resolves to a path.
int NetworkPorts::FreeNumber() {
    for (int n = 1; n <= kHighestPort; ++n)
        if (PortTable::DevicePath(n).isEmpty())
            return n;
    return 0;
}

bool NetworkPorts::Store(int number, const NetworkAddress& address, QString* why) {
    if (number < 1 || number > kHighestPort) {
        *why = QStringLiteral("a port number is 1 to %1").arg(kHighestPort);
        return false;
    }
    const QString current = PortTable::DevicePath(number);
    // An empty number or a network number may be overwritten; a local device path is never
    // replaced.
    if (!current.isEmpty() && !NetworkAddress::LooksLikeOne(current)) {
        *why = QStringLiteral("port %1 is the local device %2").arg(number).arg(current);
        return false;
    }
    QSettings s = SettingsStore();
    s.setValue(Key(number), address.ToString());
    s.sync();
    return true;
}

void NetworkPorts::Remove(int number) {
    if (!IsNetwork(number))
        return;
    QSettings s = SettingsStore();
    s.remove(Key(number));
    s.sync();
}
