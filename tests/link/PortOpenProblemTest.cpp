// What the user is told when a port does not open: the system's reason, in words to act on.
#include "link/QtSerialPort.h"

#include <gtest/gtest.h>

// Each case pairs a Qt error code and the system's message with the sentence the user sees. The
// same error code can give different sentences depending on the system text. PermissionError with
// "Cannot lock the device" is reported as the port being in use, the same as OpenError with
// "Device or resource busy". UnknownError passes the system text through after the device path.
TEST(PortOpenProblem, NamesTheDeviceAndWhatToDo) {
    struct Case {
        QSerialPort::SerialPortError error;
        const char* systemText;
        const char* said;
    } cases[] = {
        {QSerialPort::DeviceNotFoundError, "No such file or directory",
         "/dev/ttyUSB0: no such device (is the converter plugged in?)"},
        {QSerialPort::PermissionError, "Permission denied",
         "/dev/ttyUSB0: permission denied (add yourself to the dialout group: sudo adduser $USER "
         "dialout, then log in again)"},
        {QSerialPort::PermissionError, "Cannot lock the device",
         "/dev/ttyUSB0 is in use by another program"},
        {QSerialPort::OpenError, "Device or resource busy",
         "/dev/ttyUSB0 is in use by another program"},
        {QSerialPort::UnknownError, "Input/output error", "/dev/ttyUSB0: Input/output error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtSerialPort::OpenProblemText(QStringLiteral("/dev/ttyUSB0"), c.error,
                                                QLatin1String(c.systemText)),
                  QLatin1String(c.said));
}

// Port 7 is looked up through KESTA_PORT_7. Pointing it at a path that does not exist must give
// the same not-found sentence as OpenProblemText builds for DeviceNotFoundError.
TEST(PortOpenProblem, AMissingDeviceIsSaidSoWhenOpened) {
    qputenv("KESTA_PORT_7", "/dev/kesta-no-such-device");
    QtSerialPort port;
    QString why;
    EXPECT_FALSE(port.Open(7, &why));
    EXPECT_EQ(why, QStringLiteral("/dev/kesta-no-such-device: no such device (is the converter "
                                  "plugged in?)"));
    // Removed so the mapping does not reach later tests in the same process.
    qunsetenv("KESTA_PORT_7");
}
