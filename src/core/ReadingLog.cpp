#include "core/ReadingLog.h"

#include "base/TextFile.h"
#include "core/DisplayTables.h"

#include <QStringList>

namespace {
// A field never carries the separator or a line break into the file.
QString Field(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}
} // namespace

ReadingLog::~ReadingLog() {
    Close();
}

QString ReadingLog::Header(int distanceUnit, bool fahrenheit) {
    return QStringLiteral("Time (UTC),ID Tag,Distance (%1),Temperature (%2),Strength,Output,Flags")
        .arg(Field(DisplayTables::DistanceUnitName(distanceUnit)),
             fahrenheit ? QStringLiteral("F") : QStringLiteral("C"));
}

QString ReadingLog::Flags(const PolledReading& r) {
    QString flags;
    if (r.detected)
        flags += QLatin1Char('D');
    if (r.switchOn)
        flags += QLatin1Char('S');
    if (r.error)
        flags += QLatin1Char('E');
    return flags.isEmpty() ? QStringLiteral("-") : flags;
}

QString ReadingLog::Row(const PolledReading& r, int distanceUnit, bool fahrenheit) {
    return QStringList{r.time.toUTC().toString(Qt::ISODateWithMs),
                       QString::number(r.idTag),
                       r.detected ? DisplayTables::DistanceText(r.range, distanceUnit).trimmed()
                                  : QString(),
                       DisplayTables::TemperatureText(r.temperatureCount, r.lowVoltage, fahrenheit),
                       QString::number(r.strength),
                       Field(r.outputText),
                       Flags(r)}
        .join(QLatin1Char(','));
}

bool ReadingLog::Open(const QString& path, int distanceUnit, bool fahrenheit, QString* error) {
    Close();
    m_rows = 0;
    m_distanceUnit = distanceUnit;
    m_fahrenheit = fahrenheit;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("%1 cannot be opened for writing: %2")
                         .arg(path, m_file.errorString());
        return false;
    }
    if (m_file.size() == 0) {
        const QByteArray header = (Header(distanceUnit, fahrenheit) +
                                   QLatin1String(TextFile::kLineEnd)).toUtf8();
        if (m_file.write(header) != header.size() || !m_file.flush()) {
            if (error)
                *error = QStringLiteral("%1 cannot be written: %2").arg(path, m_file.errorString());
            Close();
            return false;
        }
    }
    return true;
}

bool ReadingLog::Append(const PolledReading& reading, QString* error) {
    if (!m_file.isOpen()) {
        if (error)
            *error = QStringLiteral("The readings log is not open.");
        return false;
    }
    // One write per row, flushed at once: whatever the program does next, the row is either
    // wholly in the file or not at all.
    const QByteArray row = (Row(reading, m_distanceUnit, m_fahrenheit) + QLatin1String(TextFile::kLineEnd)).toUtf8();
    const qint64 before = m_file.size();
    if (m_file.write(row) != row.size() || !m_file.flush()) {
        // A row cut short by a full disk is taken back, so the file ends on a whole row.
        m_file.resize(before);
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2")
                         .arg(m_file.fileName(), m_file.errorString());
        Close();
        return false;
    }
    ++m_rows;
    return true;
}

void ReadingLog::Close() {
    if (m_file.isOpen())
        m_file.close();
}
