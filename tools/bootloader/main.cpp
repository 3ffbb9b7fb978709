// Bootloader: writes firmware into the one unit on the bus, started by the main window with the
// port it released. Everything it has to say goes through the settings store (Report).

#include "CommandLine.h"
#include "Programmer.h"
#include "Report.h"
#include "core/AccessCodes.h"
#include "link/SerialPort.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const BootOptions o = ParseCommandLine(app.arguments().mid(1));
    if (o.help) {
        std::fputs(qPrintable(UsageText()), stdout);
        return 0;
    }
    Report report(o.appTitle, o.logErrors);
    if (!o.problems.isEmpty()) {
        report.Fail(o.problems.join(QStringLiteral("; ")) +
                    QStringLiteral(" (see Bootloader --help)"));
        return 1;
    }
    // The factory keyword is the program's setting, read where the program reads it.
    if (!o.factoryArgument.isEmpty() &&
        o.factoryArgument.compare(QStringLiteral("FACTORY") + AccessCodes::FactoryCode(),
                                  Qt::CaseInsensitive) != 0) {
        report.Fail(QStringLiteral("the factory argument does not carry the factory code"));
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(o.startDelayMs));
    report.SetPacing(o.paceMs, o.failAt, o.dieAt);

    const auto port = CreateSystemSerialPort();
    QString why;
    if (!port->Open(o.port, &why)) {
        report.Fail(QStringLiteral("cannot open port %1: %2").arg(o.port).arg(why));
        return 1;
    }
    Programmer programmer(*port, report, o.lastIdTag);
    const bool programmed = programmer.Run(o.firmwareVersion);
    port->Close();
    return programmed ? 0 : 1;
}
