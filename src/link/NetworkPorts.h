#pragma once

#include "link/NetworkAddress.h"

#include <QList>
#include <QString>

// The network entries of the port table: a number in the settings store's "Ports" section whose
// value is a network address rather than a device path, kept next to the local devices.
namespace NetworkPorts {
bool IsNetwork(int number);
std::optional<NetworkAddress> AddressOf(int number);
// The numbers with a network address, in order.
QList<int> Numbers();
// The lowest number that means nothing yet.
int FreeNumber();
// Stores `address` under `number`. Refused (false, *why) when the number means a local device.
bool Store(int number, const NetworkAddress& address, QString* why);
// Forgets a network entry; a local device's number is left alone.
void Remove(int number);
} // namespace NetworkPorts
