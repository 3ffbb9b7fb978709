/*
 * Parses the option line into RunOptions. ProcessCommandLineOptions first pulls out a quoted
 * launch path, then cuts the whole line at each "/" and hands every piece to ApplyToken, which
 * sets the matching flag. Options() holds the single program-wide copy, which callers fill from
 * the parsed result. CommandLineFromArguments builds that line from the process arguments, quoting
 * arguments that are existing files so LaunchPathOf can find them.
 */
#include "core/RunOptions.h"

#include "core/AccessCodes.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString LaunchPathOf(const QString& line) {
    // A Windows path needs a quote, a drive letter, then ":\" at positions 2 and 3, as in
    // "\"C:\\w.dat\"". A Unix path needs the line to open with a quote and a slash.
    const bool windowsPath = line.size() >= 4 && line.mid(2, 2) == QLatin1String(":\\");
    const bool unixPath =
        line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.at(1) == QLatin1Char('/');
    if (!windowsPath && !unixPath)
        return {};
    const qsizetype first = line.indexOf(QLatin1Char('"'));
    if (first < 0)
        return {};
    const qsizetype second = line.indexOf(QLatin1Char('"'), first + 1);
    if (second < 0)
        return {};
    // The launch path is the text between the first two quotes; a missing closing quote gives no
    // path.
    return line.mid(first + 1, second - first - 1);
}

void ApplyToken(QString token, RunOptions& o, const QString& factoryCode) {
    // Trimming and upper-casing make " notimeout " match NOTIMEOUT.
    token = token.trimmed().toUpper();
    if (token == QLatin1String("CALTEMPERATURE"))
        o.temperatureCalibration = true;
    else if (token == QLatin1String("ONESENSOR"))
        o.oneSensor = true;
    else if (token == factoryCode.toUpper())
        o.factoryMode = true;
    else if (token == QLatin1String("NOTIMEOUT"))
        o.noTimeout = true;
    else if (token == QLatin1String("CHANGEEEPROM"))
        o.changeEeprom = true;
    else if (token == QLatin1String("COPYBOOTLOADEREXE"))
        o.copyBootloader = true;
    else if (token == QLatin1String("DEBUGMESSAGES"))
        o.debugMessages = true;
    else if (token == QLatin1String("KVZ"))
        o.printVariant = true;
    else if (token == QStringLiteral("MonitorSerialComm").toUpper())
        o.monitorSerial = true;
    else if (token.left(14) == QLatin1String("DIAGNOSTICCODE")) {
        bool ok = false;
        // "DiagnosticCode 7" gives 7; a suffix that is not a number leaves the code as it was.
        const int value = token.mid(14).trimmed().toInt(&ok);
        if (ok)
            o.diagnosticsCode = value;
    }
}
} // namespace

RunOptions& Options() {
    static RunOptions options;
    return options;
}

RunOptions ProcessCommandLineOptions(const QString& line) {
    RunOptions o;
    o.launchPath = LaunchPathOf(line);
    const QString factoryCode = AccessCodes::FactoryCode();
    QString token;
    // The launch path's own "/" characters also cut tokens here; such pieces match no option and
    // are ignored.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The last character closes the final token, so no trailing "/" is needed.
        const bool last = i == line.size() - 1;
        if (c != QLatin1Char('/'))
            token += c;
        if (c == QLatin1Char('/') || last) {
            ApplyToken(token, o, factoryCode);
            token.clear();
        }
    }
    return o;
}

QString CommandLineFromArguments(const QStringList& arguments) {
    QStringList parts;
    for (const QString& a : arguments) {
        const QFileInfo info(a);
        // A file named relative to the shell's folder is opened all the same: the launch path is
        // recognised by its leading root.
        parts << ((info.exists() && info.isFile())
                      ? QLatin1Char('"') + QDir::toNativeSeparators(info.absoluteFilePath()) +
                            QLatin1Char('"')
                      : a);
    }
    return parts.join(QLatin1Char(' '));
}
