#include "support/Ser2net.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

Ser2net::~Ser2net() {
    Stop();
}

quint16 Ser2net::FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool Ser2net::Listens(quint16 port) {
    // Read from the system's socket table rather than by connecting: a connection would make
    // ser2net open the device, and one made just after could find it still in use.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local =
        QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f[1] == local && f[3] == "0A")
            return true;
    }
    return false;
}

bool Ser2net::WaitDeviceFree() const {
    if (!m_process)
        return true;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(m_process->processId());
    const QString device = QFileInfo(m_device).canonicalFilePath();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        bool held = false;
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System))
            held = held || fd.symLinkTarget() == device;
        if (!held)
            return true;
        QThread::msleep(2);
    }
    return false;
}

bool Ser2net::Start(const QString& device, QString* error) {
    m_device = device;
    m_rawPort = FreePort();
    m_telnetPort = FreePort();
    while (m_telnetPort == m_rawPort)
        m_telnetPort = FreePort();
    // The device server's usual setup: the line fixed at the bus's 19200,8,N,1, a newcomer
    // taking over from a client that went away without closing, no service announcements; an
    // answer goes out as soon as its bytes are read (ser2net otherwise waits two characters'
    // time after each byte, and small writes may wait for an acknowledgement).
    const QString connection = QStringLiteral("connection: &%1\n"
                                              "  accepter: %2tcp(nodelay),127.0.0.1,%3\n"
                                              "  connector: serialdev,%4,19200n81,local\n"
                                              "  options:\n"
                                              "    kickolduser: true\n"
                                              "    mdns: false\n"
                                              "    chardelay: false\n");
    const QString config =
        connection.arg(QStringLiteral("raw"), QString(), QString::number(m_rawPort), device) +
        connection.arg(QStringLiteral("rfc2217"), QStringLiteral("telnet(rfc2217),"),
                       QString::number(m_telnetPort), device);
    const QString path = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(config.toUtf8()) != config.toUtf8().size()) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    f.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // -n: stay in the foreground, a child of the test; -d: no daemon, no syslog.
    m_process->start(QStringLiteral("ser2net"),
                     {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"), path,
                      QStringLiteral("-P"), m_dir.filePath(QStringLiteral("ser2net.pid"))});
    if (!m_process->waitForStarted(5000)) {
        *error = QStringLiteral("ser2net does not start (is the ser2net package installed?)");
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (Listens(m_rawPort) && Listens(m_telnetPort))
            return true;
        if (m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(20);
    }
    *error = QStringLiteral("ser2net does not listen: ") + QString::fromUtf8(m_process->readAll());
    Stop();
    return false;
}

void Ser2net::Stop() {
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    m_process.reset();
}
