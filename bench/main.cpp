#include "Benches.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    // The window bench needs no screen, and no bench may touch the user's settings or logs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("KESTA_DATA_ROOT", home.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kesta"));
    QApplication::setApplicationName(QStringLiteral("Kesta"));
    bool ok = true;
    ok = Bench::Eeprom256Read() && ok;
    std::fflush(stdout);
    ok = Bench::Search() && ok;
    std::fflush(stdout);
    ok = Bench::Poll() && ok;
    std::fflush(stdout);
    ok = Bench::UiStall() && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
