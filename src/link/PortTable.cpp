#include "link/PortTable.h"

#include "link/NetworkAddress.h"
#include "link/NetworkSerialPort.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>
#include <QSettings>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
constexpr int kHighestPort = 256;

QString FromEnvironment(int number) {
    return qEnvironmentVariable(qPrintable(QStringLiteral("KESTA_PORT_%1").arg(number)));
}

QSettings Store() {
    return QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
}

QString FromSettings(int number) {
    QSettings s = Store();
    return s.value(QStringLiteral("Ports/%1").arg(number)).toString();
}
} // namespace

void PortTable::AssignSystemPorts() {
#ifndef Q_OS_WIN
    QSettings s = Store();
    s.beginGroup(QStringLiteral("Ports"));
    QSet<QString> known;
    QSet<int> used;
    for (const QString& key : s.childKeys()) {
        known.insert(s.value(key).toString());
        used.insert(key.toInt());
    }
    for (int n = 1; n <= kHighestPort; ++n) {
        const QString env = FromEnvironment(n);
        if (!env.isEmpty()) {
            known.insert(env);
            used.insert(n);
        }
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        if (known.contains(path))
            continue;
        int n = 1;
        while (used.contains(n))
            ++n;
        if (n > kHighestPort)
            break;
        s.setValue(QString::number(n), path);
        used.insert(n);
        known.insert(path);
    }
    s.endGroup();
    s.sync();
#endif
}

QString PortTable::DevicePath(int number) {
    if (number < 1 || number > kHighestPort)
        return {};
#ifdef Q_OS_WIN
    return number < 10 ? QStringLiteral("COM%1").arg(number)
                       : QStringLiteral("\\\\.\\COM%1").arg(number);
#else
    QString path = FromEnvironment(number);
    if (path.isEmpty())
        path = FromSettings(number);
    if (path.isEmpty()) {
        // A sweep over every port number (the guided discovery probes 256) must not list the
        // system's devices 256 times; a converter plugged in is still seen within a second.
        static QElapsedTimer lastScan;
        if (!lastScan.isValid() || lastScan.elapsed() > 1000) {
            AssignSystemPorts();
            lastScan.start();
        }
        path = FromSettings(number);
    }
    return path;
#endif
}

int PortTable::NumberFor(const QString& device) {
#ifdef Q_OS_WIN
    if (device.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return device.mid(3).toInt();
    return 0;
#else
    // One pass over the environment and the stored table; no device scan, which costs a tool
    // started for one command more than the command itself.
    QSettings s = Store();
    s.beginGroup(QStringLiteral("Ports"));
    int free = 0;
    for (int n = 1; n <= kHighestPort; ++n) {
        QString path = FromEnvironment(n);
        if (path.isEmpty())
            path = s.value(QString::number(n)).toString();
        if (path == device)
            return n;
        if (path.isEmpty() && free == 0)
            free = n;
    }
    if (free != 0)
        qputenv(qPrintable(QStringLiteral("KESTA_PORT_%1").arg(free)), device.toLocal8Bit());
    return free;
#endif
}

bool PortTable::COMAvailable(int number) {
    const QString path = DevicePath(number);
    if (path.isEmpty())
        return false;
    if (NetworkAddress::LooksLikeOne(path))
        return NetworkSerialPort::Reachable(number);
#ifdef Q_OS_WIN
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
#else
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#endif
}

bool PortTable::DevicePresent(int number) {
    const QString path = DevicePath(number);
    if (path.isEmpty())
        return false;
    // A network port's "device" is its connection while open, else a server that accepts.
    if (NetworkAddress::LooksLikeOne(path))
        return NetworkSerialPort::Reachable(number);
#ifdef Q_OS_WIN
    // COM ports have no file to look for; the system's list names those whose device is there.
    const QString name = QStringLiteral("COM%1").arg(number);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.portName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
#else
    // exists() follows a symbolic link, so a link left pointing at a vanished device counts as
    // gone (udev's /dev/serial/by-id links and the simulator's --link both behave so).
    return QFileInfo::exists(path);
#endif
}

QString PortTable::Describe(int number) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    const QString path = DevicePath(number);
    return path.isEmpty() ? QStringLiteral("%1 (no device)").arg(number)
                          : QStringLiteral("%1 (%2)").arg(number).arg(path);
#endif
}
