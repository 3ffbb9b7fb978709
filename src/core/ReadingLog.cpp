/*
 * Writes the readings log as CSV, one row per reading. Inspect sorts a file by comparing its first
 * line with Header. Open uses that to refuse foreign files in Append mode, opens the file and
 * writes the header into an empty one. Append formats each reading with Row, using the units
 * stored by Open, then writes and flushes it and takes back a partly written row. Row takes its
 * cells from TimeStamp, Flags and the display tables, and Field strips separators out of free
 * text. Open, a failed write and the destructor all go through Close.
 */
#include "core/ReadingLog.h"

#include "base/TextFile.h"
#include "core/DisplayTables.h"

#include <QStringList>

namespace {
// A field never carries the separator or a line break into the file.
QString Field(QString text) {
    // Turning commas into blanks keeps every row at the header's eleven columns; an output text
    // "1,5" becomes "1 5".
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}
} // namespace

QString ReadingLog::TimeStamp(const QDateTime& time) {
    // Converting to a fixed offset equal to the time's own offset puts that offset into the
    // printed text, as in "+01:00".
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

ReadingLog::~ReadingLog() {
    // An open log is closed with its owner, so the file handle is given up on destruction.
    Close();
}

QString ReadingLog::Header() {
    return QStringLiteral("Time,ID Tag,Distance,Distance Unit,Temperature,Temperature Unit,"
                          "Strength,Output,Output Unit,Flags,Errors");
}

ReadingLog::FileKind ReadingLog::Inspect(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return FileKind::Missing;
    // A zero-length file is reported before any open is tried, so an empty file is taken as a new
    // log even if it could not be read.
    if (file.size() == 0)
        return FileKind::Empty;
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Other;
    // trimmed() drops the CR LF that Open writes after the header, so a log written by this class
    // compares equal; readLine stops after 4096 bytes at most.
    const QByteArray first = file.readLine(4096).trimmed();
    // Any other first line, including a header that differs by one column name, gives Other.
    return first == Header().toUtf8() ? FileKind::ReadingsLog : FileKind::Other;
}

QString ReadingLog::Flags(const PolledReading& r) {
    QString flags;
    if (r.status.targetDetected)
        flags += QLatin1Char('D');
    if (r.status.switchOutput)
        flags += QLatin1Char('S');
    if (r.status.errorActive)
        flags += QLatin1Char('E');
    // A reading with a target detected and an active error gives "DE".
    return flags.isEmpty() ? QStringLiteral("-") : flags;
}

// Cells follow the header's order. Distance is left empty without a detected target, and the
// output unit is left empty when there is no output text, so a sensor without an output gives two
// empty cells.
QString ReadingLog::Row(const PolledReading& r, int distanceUnit, bool fahrenheit) {
    const StatusReading& s = r.status;
    return QStringList{
        TimeStamp(r.time),
        QString::number(r.idTag),
        s.targetDetected ? DisplayTables::DistanceText(s.range, distanceUnit).trimmed() : QString(),
        Field(DisplayTables::DistanceUnitName(distanceUnit)),
        DisplayTables::TemperatureText(s.temperature, r.lowVoltage, fahrenheit),
        fahrenheit ? QStringLiteral("F") : QStringLiteral("C"),
        QString::number(s.targetStrength),
        Field(r.outputText),
        r.outputText.isEmpty() ? QString() : Field(r.outputUnit),
        Flags(r),
        QString::number(s.errorActive ? s.errors : 0)}
        .join(QLatin1Char(','));
}

bool ReadingLog::Open(const QString& path, int distanceUnit, bool fahrenheit, QString* error,
                      OpenMode mode) {
    // Closing first lets a second Open switch files. The row count and units are reset before any
    // check can fail.
    Close();
    m_rows = 0;
    m_distanceUnit = distanceUnit;
    m_fahrenheit = fahrenheit;
    // Missing and Empty pass this check. Replace skips it entirely, so any file is truncated.
    if (mode == OpenMode::Append && Inspect(path) == FileKind::Other) {
        if (error)
            *error = QStringLiteral("%1 is not a readings log of this program (its first line is "
                                    "not the log's header); nothing was added to it.")
                         .arg(path);
        return false;
    }
    m_file.setFileName(path);
    const QIODevice::OpenMode how = mode == OpenMode::Replace
                                        ? QIODevice::WriteOnly | QIODevice::Truncate
                                        : QIODevice::WriteOnly | QIODevice::Append;
    if (!m_file.open(how)) {
        if (error)
            *error = QStringLiteral("%1 cannot be opened for writing: %2")
                         .arg(path, m_file.errorString());
        return false;
    }
    // The size is checked after opening, so a new, empty or just truncated file gets the header,
    // and an existing log opened in Append mode does not.
    if (m_file.size() == 0) {
        const QByteArray header = (Header() + QLatin1String(TextFile::kLineEnd)).toUtf8();
        if (m_file.write(header) != header.size() || !m_file.flush()) {
            if (error)
                *error = QStringLiteral("%1 cannot be written: %2").arg(path, m_file.errorString());
            // After a failed header write the file is closed, so IsOpen reports false and Append
            // refuses rows.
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
    const QByteArray row =
        (Row(reading, m_distanceUnit, m_fahrenheit) + QLatin1String(TextFile::kLineEnd)).toUtf8();
    // The size before the write is the point that resize() goes back to if the row does not fully
    // reach the file.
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
    // Only rows that were written and flushed are counted in RowsWritten.
    ++m_rows;
    return true;
}

void ReadingLog::Close() {
    if (m_file.isOpen())
        m_file.close();
}
