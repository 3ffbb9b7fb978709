#include "base/TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
QByteArray Join(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toLocal8Bit();
        out += TextFile::kLineEnd;
    }
    return out;
}
} // namespace

bool TextFile::AppendLines(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray data = Join(lines);
    return f.write(data) == data.size();
}

bool TextFile::WriteLines(const QString& path, const QStringList& lines, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(Join(lines));
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool TextFile::Truncate(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QStringList TextFile::ReadLines(const QString& path, bool* ok) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    QString text = QString::fromLocal8Bit(f.readAll());
    // Files pass through editors and mail programs that double the carriage return.
    text.replace(QRegularExpression(QStringLiteral("\r+\n")), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (ok)
        *ok = true;
    return lines;
}
