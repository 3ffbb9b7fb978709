#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A support bundle on disk: a gzip-compressed tar archive of plain files with `bundle.json`
// listing each of them with its size and SHA-256. Writing and reading live here, apart from what
// the files say, so the program that writes bundles and the simulator that replays them share
// one reader (and one fuzz target covers it).
//
// A bundle comes from a customer's machine: it is only ever data. Names are checked before
// anything is kept (no absolute paths, no "..", no links or devices), every size is bounded, and
// nothing is extracted to disk.
namespace BundleArchive {
inline constexpr int kFormatVersion = 1;
inline const QString kManifestName = QStringLiteral("bundle.json");
// Bounds for reading: far above what a bus of 32 sensors with a waveform each produces.
inline constexpr qint64 kMaxArchiveBytes = 32 * 1024 * 1024;
inline constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxTotalBytes = 48 * 1024 * 1024;
inline constexpr int kMaxFiles = 300;

struct File {
    QString name; // relative, "/" separated: "sensors/3/eeprom.bin"
    QByteArray bytes;
};

struct Contents {
    QJsonObject manifest;            // bundle.json as written
    QMap<QString, QByteArray> files; // every listed file, checked against the manifest
};

// True when `name` may stand in a bundle: one to three parts of letters, digits, '.', '_' and
// '-', none of them "." or "..".
bool SafeName(const QString& name);

// The archive's bytes: the files in order, then bundle.json made of `summary` with a "files"
// list (name, size, sha256) added. nullopt (and *error) when a name is not safe or a file too big.
std::optional<QByteArray> Build(const QList<File>& files, QJsonObject summary, QString* error);

// Writes the archive to `path` under a temporary name and renames it once it is complete, so an
// interrupted save never leaves a partial bundle under the chosen name.
bool Write(const QString& path, const QList<File>& files, const QJsonObject& summary,
           QString* error);

// Reads and checks an archive: every entry a regular file with a safe name, within the bounds,
// bundle.json present and of this format, every file it lists present with its size and
// SHA-256, and nothing unlisted. nullopt with a message naming what is wrong.
std::optional<Contents> Read(const QByteArray& archive, QString* error);
std::optional<Contents> ReadFile(const QString& path, QString* error);

QString Sha256Hex(const QByteArray& bytes);
} // namespace BundleArchive
