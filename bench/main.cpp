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
    // Names on the command line pick benches (eeprom, search, poll, ui, cli, waveform, cetest,
    // fleet, gateway, net);
    // none runs all. Options ("--cetest-seconds N") belong to their bench.
    QStringList picked;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--")))
            ++i;
        else
            picked << args[i];
    }
    const std::pair<const char*, bool (*)()> benches[] = {
        {"eeprom", Bench::Eeprom256Read}, {"search", Bench::Search}, {"poll", Bench::Poll},
        {"ui", Bench::UiStall},           {"cli", Bench::Cli},       {"waveform", Bench::Waveform},
        {"cetest", Bench::CeTest},        {"fleet", Bench::Fleet},   {"gateway", Bench::Gateway},
        {"net", Bench::Network},
    };
    bool ok = true;
    for (const auto& bench : benches) {
        if (!picked.isEmpty() && !picked.contains(QLatin1String(bench.first)))
            continue;
        ok = bench.second() && ok;
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
