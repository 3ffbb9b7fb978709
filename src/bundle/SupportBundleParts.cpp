// The parts of a support bundle about the machine and the program rather than the sensors.
#include "bundle/SupportBundle.h"

#include "base/DiagnosticLog.h"
#include "base/FixedFolders.h"
#include "core/AccessCodes.h"
#include "core/AppState.h"
#include "core/DisplayTables.h"
#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "link/PortTable.h"
#include "link/SerialTrafficLog.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>

namespace {
// Only the last 1 MiB of the diagnostics log is kept. At most the last 4 MiB of a readings log is
// scanned for recent rows.
constexpr qint64 kLogTailBytes = 1024 * 1024;
constexpr qint64 kReadingsTailBytes = 4 * 1024 * 1024;
// A code shorter than this is no secret worth the damage blanking it would do to a log.
constexpr qsizetype kShortestRedactedCode = 4;
// Each occurrence of a code is replaced by this text, so the reader can see where something was
// removed.
const QByteArray kRedacted = "(access code left out)";

// The same list drives both text redaction and the value test in SettingsStoreText. For example, a
// 3-character code is neither blanked from text nor used to drop a setting.
QStringList AccessCodeValues() {
    QStringList codes;
    for (const QString& c : {AccessCodes::FactoryCode(), AccessCodes::MaintenanceCode()})
        if (c.size() >= kShortestRedactedCode)
            codes << c;
    return codes;
}

// Keys that hold an access code or anything like one: the whole "Access" section, and every key
// named like a password, secret, token or code (the firmware tool's progress value aside, which
// is a number it reports and no secret).
bool SecretKey(const QString& key) {
    // Matching is case-insensitive. Any key under "Access/" returns true before the name is looked
    // at.
    const QString lower = key.toLower();
    if (lower.startsWith(QLatin1String("access/")))
        return true;
    // Only the last part of the key is tested. For example, "Network/Password" tests "password",
    // and "Tokens/Port" tests "port" and is kept.
    const QString name = lower.section(QLatin1Char('/'), -1);
    if (name == QLatin1String("bootloadercode"))
        return false;
    static const QRegularExpression secretWords(
        QStringLiteral("code|pass|pwd|secret|token|credential|apikey|private"));
    // A word counts anywhere inside the name, so "barcodePrefix" is left out too, because it
    // contains "code".
    return secretWords.match(name).hasMatch();
}

// "tcp://user:pw@host" keeps the host and loses the credentials.
QString WithoutUserInfo(const QString& value) {
    static const QRegularExpression userInfo(QStringLiteral("(://)[^/@\\s]*@"));
    return QString(value).replace(userInfo, QStringLiteral("\\1"));
}

QString JsonText(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}
} // namespace

// Replaces byte-wise on the UTF-8 form, one code after another.
QByteArray SupportBundleParts::WithoutAccessCodes(QByteArray text) {
    for (const QString& code : AccessCodeValues())
        text.replace(code.toUtf8(), kRedacted);
    return text;
}

QByteArray SupportBundleParts::ProgramJson(const QString& frontEnd) {
    const RunOptions& o = Options();
    // The factory keyword itself is never written: only that factory mode is on.
    const QJsonObject options{{QStringLiteral("factoryMode"), o.factoryMode},
                              {QStringLiteral("oneSensor"), o.oneSensor},
                              {QStringLiteral("noTimeout"), o.noTimeout},
                              {QStringLiteral("temperatureCalibration"), o.temperatureCalibration},
                              {QStringLiteral("changeEeprom"), o.changeEeprom},
                              {QStringLiteral("copyBootloader"), o.copyBootloader},
                              {QStringLiteral("debugMessages"), o.debugMessages},
                              {QStringLiteral("printVariant"), o.printVariant},
                              {QStringLiteral("monitorSerialComm"), o.monitorSerial},
                              {QStringLiteral("diagnosticsCode"), o.diagnosticsCode}};
    const QJsonObject program{
        {QStringLiteral("program"), frontEnd},
        {QStringLiteral("version"), DisplayTables::VersionText()},
        {QStringLiteral("operatingSystem"), QSysInfo::prettyProductName()},
        {QStringLiteral("kernel"),
         QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()},
        {QStringLiteral("cpu"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("qtRuntime"), QString::fromLatin1(qVersion())},
        {QStringLiteral("qtBuild"), QStringLiteral(QT_VERSION_STR)},
        {QStringLiteral("runOptions"), options},
        {QStringLiteral("dataFolder"), FixedFolders::Ondo()},
        {QStringLiteral("made"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    // The whole JSON is redacted, so a code appearing in any value, such as the data folder path,
    // is replaced as well.
    return WithoutAccessCodes(JsonText(program).toUtf8());
}

QByteArray SupportBundleParts::SettingsStoreText(QStringList* omitted) {
    QSettings store = SelectionStore();
    // A header is written each time the group differs from the previous key's group. Sorting keeps
    // a group's keys together, but a nested group sorting between them ("A/b", "A/c/d", "A/e")
    // writes "[A]" twice.
    QStringList keys = store.allKeys();
    keys.sort(Qt::CaseInsensitive);
    const QStringList codes = AccessCodeValues();
    QString text;
    // A starting value that differs from any group name read here, so the first kept key writes
    // its header.
    QString section = QStringLiteral("\x01");
    for (const QString& key : keys) {
        const QString value = store.value(key).toString();
        // A key is dropped either by its name or because its value equals a code exactly. Only the
        // key name goes to omitted, never the value.
        if (SecretKey(key) || codes.contains(value)) {
            *omitted << key;
            continue;
        }
        // Keys without '/' belong to QSettings' General section. For example, "Comm/Port" gives
        // the header "[Comm]" and the line "Port=…".
        const QString group = key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 0, -2)
                                                             : QStringLiteral("General");
        if (group != section) {
            text += QStringLiteral("[%1]\r\n").arg(group);
            section = group;
        }
        text += key.section(QLatin1Char('/'), -1) + QLatin1Char('=') + WithoutUserInfo(value) +
                QStringLiteral("\r\n");
    }
    // This last pass catches codes embedded inside longer values, which the exact comparison above
    // misses.
    return WithoutAccessCodes(text.toUtf8());
}

QByteArray SupportBundleParts::PortTableText() {
    QString text;
    // An ID with an empty device path is unassigned and gets no line.
    for (int n = 1; n <= AppState::kMaxIDTag; ++n) {
        const QString device = PortTable::DevicePath(n);
        if (!device.isEmpty())
            text += QStringLiteral("%1 %2\r\n").arg(n).arg(WithoutUserInfo(device));
    }
    // The window's own port is added after the per-ID lines.
    text += QStringLiteral("window port %1\r\n").arg(Selections().CommPort);
    return WithoutAccessCodes(text.toUtf8());
}

QByteArray SupportBundleParts::BusMonitorText(AppState& app) {
    QString text;
    // Since(0) takes every recorded entry. One entry may give several lines, all stamped with the
    // same UTC time.
    for (const TrafficEntry& e : app.Link().Traffic().Since(0)) {
        const QString time = QDateTime::fromMSecsSinceEpoch(e.timeMs, Qt::UTC)
                                 .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        for (const QString& line : SerialTrafficLog::Lines(e))
            text += time + QLatin1Char(' ') + line.trimmed() + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray SupportBundleParts::DiagnosticsLogTail() {
    QFile log(DiagnosticLog::FilePath());
    // A missing or unreadable log gives empty bytes, which SaveSupportBundle turns into a note.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // For example, a 3 MiB log seeks to 2 MiB and reads the last 1 MiB. The first line kept may
    // start mid-line.
    if (log.size() > kLogTailBytes)
        log.seek(log.size() - kLogTailBytes);
    return WithoutAccessCodes(log.read(kLogTailBytes));
}

QByteArray SupportBundleParts::ReadingsLastHour(const QString& path) {
    QFile log(path);
    if (path.isEmpty() || !log.open(QIODevice::ReadOnly))
        return {};
    // The header is read first, so it is kept even when the scanned window starts far later. It is
    // bounded at 4096 bytes.
    const QByteArray header = log.readLine(4096);
    // Without the seek, reading continues after the header, so the header is not scanned twice.
    if (log.size() > kReadingsTailBytes)
        log.seek(log.size() - kReadingsTailBytes);
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QByteArray out = header;
    const QList<QByteArray> lines = log.read(kReadingsTailBytes).split('\n');
    for (const QByteArray& line : lines) {
        // The first comma-separated field is parsed as an ISO date. A cut first line, the empty
        // piece after the final '\n' and any row without a valid time all fail isValid and are
        // dropped.
        const QDateTime time = QDateTime::fromString(
            QString::fromUtf8(line.left(line.indexOf(','))).trimmed(), Qt::ISODateWithMs);
        // For example, at 12:00Z since is 11:00Z: a row stamped 10:59:59 is dropped and one
        // stamped 11:00:00 is kept.
        if (time.isValid() && time >= since)
            out += line + '\n';
    }
    return WithoutAccessCodes(out);
}
