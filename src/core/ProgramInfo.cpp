/*
 * Answers the command-line requests that need no window. It decides from the arguments whether to
 * run, print the usage or print the version. It builds those texts from the display tables' title,
 * version and family label, a fixed table of "/" options and the fixed log folders. The functions
 * only build and return strings; printing is left to the caller.
 */
#include "core/ProgramInfo.h"

#include "base/FixedFolders.h"
#include "core/DisplayTables.h"

#include <QDir>

namespace {
// One line per "/" option: the keyword as typed and what it does.
struct OptionLine {
    const char* keyword;
    const char* effect;
};

// clang-format off
constexpr OptionLine kOptions[] = {
    {"ONESENSOR",         "stop the search at the first sensor that answers"},
    {"NOTIMEOUT",         "search until a sensor answers and never give up on a silent one"},
    {"MonitorSerialComm", "log every byte on the bus to SerialCommBytes.txt in the Ondo folder"},
    {"DiagnosticCode<n>", "routine trace: 1 writes OndoDiagnostics.txt in the Ondo folder"},
    {"CALTEMPERATURE",    "show the temperature calibration entries of the Tools menu"},
    {"CHANGEEEPROM",      "open the change-EEPROM window after the search (factory use)"},
    {"COPYBOOTLOADEREXE", "copy in the development firmware tool before programming firmware"},
    {"DEBUGMESSAGES",     "show unexpected errors while a sensor is selected"},
    {"KVZ",               "the short print entry and its print path"},
};
// clang-format on
} // namespace

// Scans every argument instead of stopping at --version, so a later --help still wins. An empty
// list, or one with neither flag, is a plain run. Matching is exact and case-sensitive, so
// "--HELP" counts as a run.
ProgramInfo::Request ProgramInfo::RequestOf(const QStringList& arguments) {
    Request request = Request::Run;
    for (const QString& a : arguments) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return Request::Usage; // help wins: "kesta --version --help" explains both
        if (a == QLatin1String("--version"))
            request = Request::Version;
    }
    return request;
}

QString ProgramInfo::VersionLine() {
    return QStringLiteral("kesta ") + DisplayTables::VersionText();
}

QString ProgramInfo::UsageText(const QString& manualFolder) {
    QString t;
    t += QStringLiteral("Usage: kesta [/OPTION[/OPTION...]]\n"
                        "       kesta WAVEFORM-FILE [/OPTION...]\n"
                        "       kesta --help | --version\n\n");
    // The title, version and family label come from DisplayTables constants rather than being
    // repeated here.
    t += DisplayTables::kWindowTitle + QLatin1Char(' ') + DisplayTables::VersionText() +
         QStringLiteral(": finds the ") + DisplayTables::kFamilyLabel +
         QStringLiteral(" sensors on an RS-485 bus,\nshows their live readings, edits and "
                        "programs their parameters and plots their echoes.\n\n");
    t += QStringLiteral("Options follow the program name, each behind a \"/\", in any case "
                        "(kesta /ONESENSOR/NOTIMEOUT):\n");
    // The negative field width left-aligns each keyword in a 17-character column. That is the
    // length of the longest keywords, COPYBOOTLOADEREXE and MonitorSerialComm, so every effect
    // starts in the same column.
    for (const OptionLine& o : kOptions)
        t += QStringLiteral("  %1  %2\n")
                 .arg(QLatin1String(o.keyword), -17)
                 .arg(QLatin1String(o.effect));
    // How to get in, never the keyword itself: it is a setting the factory hands out.
    t += QStringLiteral("The factory keyword turns on factory mode: kesta /<factory keyword>. "
                        "The keyword is a setting\nsupplied with the factory bench (key "
                        "\"FactoryCode\" in the settings store's \"Access\" section);\nask the "
                        "factory for it. kesta-cli's --factory-code takes the same keyword.\n"
                        "Unknown options are ignored.\n\n");
    t += QStringLiteral("A waveform file named first (kesta /path/echo.plot) opens the waveform "
                        "viewer alone on it;\nthe program ends when the viewer is closed.\n\n");
    t += QStringLiteral("  --help     this text\n"
                        "  --version  the version\n\n");
    t += QStringLiteral("Serial ports are numbered as on Windows; KESTA_PORT_<n>=<device> names "
                        "port n's device\n(otherwise each serial device gets the lowest free "
                        "number when first seen).\n");
    // Folders are shown with the platform's native separators, so on Windows they appear with
    // backslashes.
    t += QStringLiteral("Logs and reports: ") + QDir::toNativeSeparators(FixedFolders::Ondo()) +
         QStringLiteral(" and ") + QDir::toNativeSeparators(FixedFolders::CeTest()) +
         QStringLiteral(" (below $KESTA_DATA_ROOT when it is set).\n");
    t += QStringLiteral("USB converters: the user needs access to the serial device (on Debian: "
                        "the dialout group).\n");
    // An empty manualFolder means the manual was not found. Otherwise the path to index.md inside
    // that folder is given.
    t += manualFolder.isEmpty()
             ? QStringLiteral("The user manual was not found beside the program.\n")
             : QStringLiteral("The user manual: Help > Help system, or ") +
                   QDir::toNativeSeparators(manualFolder) + QLatin1Char('/') +
                   QLatin1String("index.md") + QLatin1Char('\n');
    return t;
}
