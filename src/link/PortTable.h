#pragma once

#include <QList>
#include <QString>

// Which device a port number means. Windows has its own numbers ("COMn"). Elsewhere, in order:
// KESTA_PORT_<n> in the environment, then the settings store's "Ports" section, then the serial
// devices the system reports, each given the lowest free number the first time it is seen and
// keeping it from then on (stored in "Ports"), as Windows does with USB converters.
namespace PortTable {
QString DevicePath(int number);
// True when the port's device exists and can be opened now (it is opened and closed at once); for
// a network port, when its server accepts a connection.
bool COMAvailable(int number);
// True when the device the port's number names exists, without opening it (the program's own
// open port is claimed exclusively, so an open would fail on it): a converter that is unplugged
// takes its device with it, and brings it back when it is plugged in again. A network port is
// present while its connection is up, or when closed, while its server accepts one.
bool DevicePresent(int number);
// Gives every serial device the system reports a number, if it has none yet.
void AssignSystemPorts();
// The number of a device named by its path ("COMn" on Windows by its n): its number in the table,
// or else the lowest number without a device, given to it for this process alone (through the
// environment), so a tool can open a device the table has not seen. 0 when all are taken.
int NumberFor(const QString& device);
// "COM3" on Windows, else "3 (/dev/ttyUSB0)" or "3 (no device)": for dialogs.
QString Describe(int number);
} // namespace PortTable
