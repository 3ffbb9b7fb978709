/*
 * Builds the bootloader tool's options from the environment first and the argument list after,
 * collecting each refused value in problems instead of stopping. Environment values are
 * range-checked and keep the default when unset or invalid; arguments match in any case except the
 * dash options, and a --firmware-version argument overrides the environment's version because it
 * is read later. A missing port or settings store name is a problem unless help was asked for.
 */
#include "CommandLine.h"

#include <QRegularExpression>

namespace {
// A whole number from the environment inside lo..hi; otherwise the fallback and a problem.
int FromEnvironment(const char* name, int fallback, int lo, int hi, QStringList* problems) {
    // An unset variable keeps the fallback silently; only a set but unreadable or out-of-range
    // value is reported.
    if (!qEnvironmentVariableIsSet(name))
        return fallback;
    bool ok = false;
    const int v = qEnvironmentVariable(name).trimmed().toInt(&ok);
    if (ok && v >= lo && v <= hi)
        return v;
    *problems << QStringLiteral("%1 must be a whole number from %2 to %3")
                     .arg(QLatin1String(name))
                     .arg(lo)
                     .arg(hi);
    return fallback;
}

bool ParseVersion(const QString& text, int* out) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // out is written only on success, so a refused value keeps whatever version was already set.
    if (!ok || v < 1 || v > 255)
        return false;
    *out = v;
    return true;
}
} // namespace

BootOptions ParseCommandLine(const QStringList& args) {
    BootOptions o;
    o.firmwareVersion =
        FromEnvironment("KESTA_BOOTLOADER_FIRMWARE", o.firmwareVersion, 1, 255, &o.problems);
    o.paceMs = FromEnvironment("KESTA_BOOTLOADER_PACE_MS", o.paceMs, 0, 60000, &o.problems);
    // The fallback 0 lies outside 1..100, so 0 means off and an explicit 0 in the environment is
    // refused.
    o.failAt = FromEnvironment("KESTA_BOOTLOADER_FAIL_AT", 0, 1, 100, &o.problems);
    o.dieAt = FromEnvironment("KESTA_BOOTLOADER_DIE_AT", 0, 1, 100, &o.problems);
    o.startDelayMs = FromEnvironment("KESTA_BOOTLOADER_START_DELAY_MS", 0, 0, 600000, &o.problems);
    o.lastIdTag =
        FromEnvironment("KESTA_BOOTLOADER_LAST_ID", o.lastIdTag, 1, o.lastIdTag, &o.problems);

    // One to three digits after COM in any case; COM0 matches but leaves port 0, reported below as
    // no port, and a later COMn replaces an earlier one.
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto m = com.match(a);
        if (m.hasMatch()) {
            o.port = m.captured(1).toInt();
        } else if (a.compare(QLatin1String("CloseWhenDone"), Qt::CaseInsensitive) == 0) {
            o.closeWhenDone = true;
        } else if (a.startsWith(QLatin1String("FACTORY"), Qt::CaseInsensitive)) {
            o.factoryArgument = a;
        } else if (a.compare(QLatin1String("LogErrors"), Qt::CaseInsensitive) == 0) {
            o.logErrors = true;
        } else if (a.startsWith(QLatin1String("AppTitle="), Qt::CaseInsensitive)) {
            // 9 is the length of AppTitle=, so the rest of the argument is the name.
            o.appTitle = a.mid(9);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--firmware-version")) {
            if (i + 1 >= args.size() || !ParseVersion(args[i + 1], &o.firmwareVersion))
                o.problems << QStringLiteral("--firmware-version takes a version from 1 to 255");
            // The next argument is skipped even when refused, so a bad value is not also reported
            // as unknown; at the end of the list this steps past it and ends the loop.
            ++i;
        } else {
            o.problems << QStringLiteral("unknown argument \"%1\"").arg(a);
        }
    }
    // Help returns before the port and AppTitle checks, but problems already found stay in the
    // list.
    if (o.help)
        return o;
    if (o.port < 1)
        o.problems << QStringLiteral("no serial port given (COMn)");
    if (o.appTitle.isEmpty())
        o.problems << QStringLiteral("no AppTitle=<name> given: nobody would read the result");
    return o;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: Bootloader COMn CloseWhenDone [FACTORY<code> LogErrors] AppTitle=<name>\n"
        "                  [--firmware-version N] [--help]\n"
        "\n"
        "Writes firmware into the one unit on the bus of port n and reports through the settings\n"
        "store <name>, section UserSelections, key BootloaderCode: 1..100 while it works, then "
        "101\n"
        "(programmed) or 102 (failed). Exit code 0 on 101, 1 on 102. The tool has no window: it\n"
        "ends when done with or without CloseWhenDone.\n"
        "\n"
        "The transfer is the simulator's own (kesta-sim); it is not the sensor maker's protocol.\n"
        "\n"
        "  COMn                  the bus port, as the program numbers it\n"
        "  CloseWhenDone         end when done (always the case here)\n"
        "  FACTORY<code>         factory mode; the code must be the program's factory code\n"
        "  LogErrors             also append errors to BootloaderErrors.txt in the data folder\n"
        "  AppTitle=<name>       the settings store to report in\n"
        "  --firmware-version N  the version to install, 1..255 (default 72)\n"
        "\n"
        "Environment (tests and demonstrations; the program never sets them):\n"
        "  KESTA_BOOTLOADER_FIRMWARE=N       the version, when --firmware-version is not given\n"
        "  KESTA_BOOTLOADER_PACE_MS=MS       least time between progress steps (default 30)\n"
        "  KESTA_BOOTLOADER_FAIL_AT=P        report 102 when progress reaches P\n"
        "  KESTA_BOOTLOADER_DIE_AT=P         end abruptly at P, reporting nothing more\n"
        "  KESTA_BOOTLOADER_START_DELAY_MS=MS  wait this long before starting\n"
        "  KESTA_BOOTLOADER_LAST_ID=N        look for the unit at ID tags 1 to N only (default "
        "32)\n");
}
