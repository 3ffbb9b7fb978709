#include "link/SerialTrafficLog.h"

#include "base/FixedFolders.h"
#include "base/TextFile.h"

#include <QDate>
#include <QTime>

namespace {
bool g_monitoring = false;
}

void SerialTrafficLog::SetMonitoring(bool on) { g_monitoring = on; }
bool SerialTrafficLog::Monitoring() { return g_monitoring; }

QString SerialTrafficLog::FilePath() {
    return FixedFolders::OndoFile(QStringLiteral("SerialCommBytes.txt"));
}

void SerialTrafficLog::Start() {
    FixedFolders::Ensure(FixedFolders::Ondo());
    TextFile::WriteLines(FilePath(),
                         {FilePath(), QDate::currentDate().toString(Qt::ISODate),
                          QStringLiteral("Note: 'IN' and 'OUT' are relative to the computer.")});
}

void LogSerialBytes(const QString& text, const QString& direction) {
    if (!g_monitoring)
        return;
    try {
        const QString dir = direction.toUpper();
        QString line;
        const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        if (dir == QLatin1String("OUT"))
            line = now + QStringLiteral(" OUT: ") + text;
        else if (dir == QLatin1String("IN"))
            line = now + QStringLiteral(" IN: ") + text;
        else
            line = text;
        TextFile::AppendLines(SerialTrafficLog::FilePath(), {line});
    } catch (...) {
    }
}
