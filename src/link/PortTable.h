#pragma once

#include <QList>
#include <QString>

// Which device a port number means. Windows has its own numbers ("COMn"). Elsewhere, in order:
// KESTA_PORT_<n> in the environment, then the settings store's "Ports" section, then the serial
// devices the system reports, each given the lowest free number the first time it is seen and
// keeping it from then on (stored in "Ports"), as Windows does with USB converters.
namespace PortTable {
QString DevicePath(int number);
// True when the port's device exists and can be opened now (it is opened and closed at once).
bool COMAvailable(int number);
// Gives every serial device the system reports a number, if it has none yet.
void AssignSystemPorts();
// "COM3" on Windows, else "3 (/dev/ttyUSB0)" or "3 (no device)": for dialogs.
QString Describe(int number);
} // namespace PortTable
