#include "waveform/WaveformFileIO.h"

#include "core/DisplayTables.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// The biggest file of any format is well below this (a 95 kHz format-5 file with the longest
// comments is about 72 kB).
constexpr qint64 kMaxFileBytes = 1 << 20;
} // namespace

QString DataFilePath(const QString& chosen) {
    return QFileInfo(chosen).suffix().isEmpty() && !chosen.endsWith(QLatin1Char('.'))
               ? chosen + QStringLiteral(".plot")
               : chosen;
}

QString TextExportPath(const QString& chosen) {
    return chosen.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
               ? chosen
               : chosen + QStringLiteral(".txt");
}

bool SaveFileBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The flush first: a small file is still in the buffer, and commit would not say that
    // writing it out failed before it replaced the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // Only what reads back as written counts as saved.
    QString readError;
    const std::optional<QByteArray> back = ReadWaveformFileBytes(path, &readError);
    if (!back || *back != bytes) {
        if (error)
            *error =
                back ? QStringLiteral("The file does not read back as it was written.") : readError;
        return false;
    }
    return true;
}

std::optional<QByteArray> ReadWaveformFileBytes(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("The file is far bigger than any waveform file.");
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

QString CannotInterpretMessage(const QString& path, const QByteArray& bytes) {
    const bool binary = !bytes.isEmpty() && (bytes.at(0) == WaveformFileFormat::kImage128 ||
                                             bytes.at(0) == WaveformFileFormat::kImage256);
    const QString kind =
        binary ? DisplayTables::kFamilyLabelInSentence : QStringLiteral("an X-510");
    return QStringLiteral("The file \"%1\" cannot be interpreted. It may not be %2 Ultrasonic Data "
                          "file, or it may have been corrupted.")
        .arg(path, kind);
}

std::optional<WaveformFile> LoadWaveformFile(const QString& path, QString* why) {
    const std::optional<QByteArray> bytes = ReadWaveformFileBytes(path, why);
    if (!bytes)
        return std::nullopt;
    return ParseWaveformFile(*bytes, why);
}
