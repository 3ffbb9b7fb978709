#include "base/TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <functional>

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
    const QByteArray data = Join(lines);
    // A file that fits the write buffer reaches the disk only when it is flushed, and a commit
    // whose own flush fails (a full disk) still puts the cut-short file in place of the old one.
    // So flush first and give up on any failure: the temporary file is dropped, the old one stays.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush() ||
        !f.commit()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

bool TextFile::Truncate(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

namespace {
QStringList ReadDecodedLines(const QString& path, bool* ok,
                             const std::function<QString(const QByteArray&)>& decode) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    QString text = decode(f.readAll());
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
} // namespace

QStringList TextFile::ReadLines(const QString& path, bool* ok) {
    return ReadDecodedLines(path, ok,
                            [](const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); });
}

QStringList TextFile::ReadLinesUtf8OrLatin1(const QString& path, bool* ok) {
    return ReadDecodedLines(path, ok, [](const QByteArray& bytes) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        return utf8.hasError() ? QString::fromLatin1(bytes) : text;
    });
}
