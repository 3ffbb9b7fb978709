/*
 * Turns the link's traffic entries into text lines and appends them to SerialCommBytes.txt in the
 * Ondo folder, only while one process-wide flag is on. Lines builds a time-stamped byte line for
 * sent or received frames, plus a note line for any mark. Log and LogSerialBytes append these
 * lines and drop any failure. Start creates the folder and rewrites the file with its header
 * lines.
 */
#include "link/SerialTrafficLog.h"

#include "base/FixedFolders.h"
#include "base/TextFile.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {
// Off at start, so nothing is written until SetMonitoring(true). Log and LogSerialBytes read it on
// every call.
bool g_monitoring = false;

QString TimeOfDay(const QTime& t) {
    return t.toString(QStringLiteral("HH:mm:ss"));
}

// The direction is compared after upper-casing, so "in", "In" and "IN" all give " IN: ". Any other
// direction, including empty, returns the text without a stamp.
QString Stamped(const QTime& t, const QString& text, const QString& direction) {
    const QString dir = direction.toUpper();
    if (dir == QLatin1String("OUT"))
        return TimeOfDay(t) + QStringLiteral(" OUT: ") + text;
    if (dir == QLatin1String("IN"))
        return TimeOfDay(t) + QStringLiteral(" IN: ") + text;
    return text;
}

// The note the link writes after an answer it refuses or an exchange that failed.
QString NoteText(const TrafficEntry& e) {
    using Mark = TrafficEntry::Mark;
    switch (e.mark) {
    case Mark::BadChecksum:
        return QStringLiteral("BAD CHECKSUM");
    case Mark::WrongIDTag:
        return QStringLiteral("Invalid ID Tag in Sensor Response");
    case Mark::Stale:
        return QStringLiteral("Stale response discarded");
    case Mark::TimeOut:
        return QStringLiteral("Time-out waiting for Sensor Response");
    case Mark::WriteFailed:
        return QStringLiteral("Cannot write to Comm Port %1").arg(e.value);
    case Mark::Waveform:
        return QStringLiteral("Waveform of %1 bytes from ID Tag %2").arg(e.value).arg(e.idTag);
    case Mark::WaveformTimeOut:
        return QStringLiteral("Time out waiting for ultrasonic data");
    case Mark::None:
        break;
    }
    // Mark::None has no note, and Lines never asks for one in that case.
    return {};
}
} // namespace

void SerialTrafficLog::SetMonitoring(bool on) {
    g_monitoring = on;
}
bool SerialTrafficLog::Monitoring() {
    return g_monitoring;
}

QString SerialTrafficLog::FilePath() {
    return FixedFolders::OndoFile(QStringLiteral("SerialCommBytes.txt"));
}

QStringList SerialTrafficLog::HeaderLines(const QString& path) {
    return {path, QDate::currentDate().toString(Qt::ISODate),
            QStringLiteral("Note: 'IN' and 'OUT' are relative to the computer.")};
}

void SerialTrafficLog::Start() {
    FixedFolders::Ensure(FixedFolders::Ondo());
    TextFile::WriteLines(FilePath(), HeaderLines(FilePath()));
}

QStringList SerialTrafficLog::Lines(const TrafficEntry& e) {
    // The entry's epoch milliseconds are shown as local time of day.
    const QTime time = QDateTime::fromMSecsSinceEpoch(e.timeMs).time();
    QStringList lines;
    switch (e.direction) {
    case TrafficEntry::Direction::Out: {
        QString text;
        for (int i = 0; i < e.byteCount; ++i) {
            if (i > 0)
                text += QLatin1Char(' ');
            text += QString::number(e.bytes[static_cast<size_t>(i)]);
        }
        lines << Stamped(time, text, QStringLiteral("Out"));
        break;
    }
    case TrafficEntry::Direction::In:
        // A waveform's In entry carries no frame bytes, so only its note line is produced.
        if (e.mark != TrafficEntry::Mark::Waveform) {
            QString text;
            for (int i = 0; i < e.byteCount; ++i)
                text += QString::number(e.bytes[static_cast<size_t>(i)]) + QLatin1Char(' ');
            lines << Stamped(time, text, QStringLiteral("in"));
        }
        break;
    case TrafficEntry::Direction::Note:
        break;
    }
    // Any mark adds its note after the byte line. Notes from the link add only this line.
    if (e.mark != TrafficEntry::Mark::None)
        lines << NoteText(e);
    return lines;
}

void SerialTrafficLog::Log(const TrafficEntry& entry) {
    // Waveform transfers have never been part of the log; the monitor shows them.
    if (!g_monitoring || entry.mark == TrafficEntry::Mark::Waveform ||
        entry.mark == TrafficEntry::Mark::WaveformTimeOut)
        return;
    // Each entry opens, appends and closes the file, and any exception is dropped so logging never
    // breaks an exchange.
    try {
        TextFile::AppendLines(FilePath(), Lines(entry));
    } catch (...) {
    }
}

// Takes free text instead of an entry, with the same gate and the same silence on failure. It is
// stamped with the current time.
void LogSerialBytes(const QString& text, const QString& direction) {
    if (!g_monitoring)
        return;
    try {
        TextFile::AppendLines(SerialTrafficLog::FilePath(),
                              {Stamped(QTime::currentTime(), text, direction)});
    } catch (...) {
    }
}
