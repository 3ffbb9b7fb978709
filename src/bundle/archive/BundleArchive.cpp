/*
 * Packs files into a gzip tar in memory through libarchive, with bundle.json last, listing each
 * file's name, size and SHA-256. Write then saves the bytes through QSaveFile. Read reverses this
 * from memory: it bounds the input and walks the entries, checking each name, type, duplicate,
 * count and size before keeping the data. It then parses bundle.json, and CheckManifest demands an
 * exact match between listed and present files. ReadFile wraps Read for a path. Reading writes
 * nothing to disk; every file stays in a QByteArray.
 */
#include "bundle/archive/BundleArchive.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {
// Build writes this as "format", and CheckManifest refuses any other value.
const QString kFormatName = QStringLiteral("kesta-support-bundle");

// Used with unique_ptr so that every early return frees the libarchive handle.
struct ArchiveDeleter {
    void operator()(archive* a) const { archive_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The write callback for archive_write_open. client is the QByteArray out from Build, and
// returning the full length tells libarchive that every byte was taken.
la_ssize_t AppendToBytes(archive*, void* client, const void* buffer, size_t length) {
    static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer),
                                             static_cast<qsizetype>(length));
    return static_cast<la_ssize_t>(length);
}

// archive_error_string can return null when no error was recorded.
QString ArchiveMessage(archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

bool AddEntry(archive* a, const BundleArchive::File& file, QString* error) {
    // The entry is freed on every return; the header written from it has been copied into the
    // archive.
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    const QByteArray name = file.name.toUtf8();
    archive_entry_set_pathname(entry.get(), name.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), file.bytes.size());
    // The mtime is the current time, so two builds of the same files give different bytes while
    // bundle.json's hashes stay the same.
    archive_entry_set_mtime(entry.get(), time(nullptr), 0);
    // The size was set in the header, so write_data must return exactly that count. An empty file
    // skips write_data and becomes a header-only entry.
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK ||
        (!file.bytes.isEmpty() &&
         archive_write_data(a, file.bytes.constData(), static_cast<size_t>(file.bytes.size())) !=
             file.bytes.size())) {
        *error = QStringLiteral("%1 could not be packed: %2").arg(file.name, ArchiveMessage(a));
        return false;
    }
    return true;
}

// Checks the manifest against the files read and gives what it lists.
bool CheckManifest(const QJsonObject& manifest, const QMap<QString, QByteArray>& files,
                   QString* error) {
    // The checks run in order: format, version, the list's shape, then per listed file its name,
    // presence, size and hash, then unlisted files. The first failure gives the message.
    if (manifest.value(QStringLiteral("format")).toString() != kFormatName) {
        *error = QStringLiteral("bundle.json does not describe a Kesta support bundle");
        return false;
    }
    // A missing or non-integer version becomes -1 and is refused. For example, version 2 is
    // refused while kFormatVersion is 1.
    const int version = manifest.value(QStringLiteral("version")).toInt(-1);
    if (version < 1 || version > BundleArchive::kFormatVersion) {
        *error = QStringLiteral("bundle.json is of format version %1; this program reads up to %2")
                     .arg(manifest.value(QStringLiteral("version")).toVariant().toString())
                     .arg(BundleArchive::kFormatVersion);
        return false;
    }
    const QJsonValue list = manifest.value(QStringLiteral("files"));
    if (!list.isArray()) {
        *error = QStringLiteral("bundle.json has no list of files");
        return false;
    }
    QSet<QString> listed;
    for (const QJsonValue& v : list.toArray()) {
        // A non-object item gives an empty object, and so an empty name, which SafeName refuses.
        const QJsonObject f = v.toObject();
        const QString name = f.value(QStringLiteral("name")).toString();
        if (!BundleArchive::SafeName(name) || listed.contains(name)) {
            *error = QStringLiteral("bundle.json lists an unusable file name \"%1\"").arg(name);
            return false;
        }
        listed.insert(name);
        if (!files.contains(name)) {
            *error = QStringLiteral("%1 is listed in bundle.json but missing from the archive")
                         .arg(name);
            return false;
        }
        const QByteArray& bytes = files.value(name);
        // Build writes size as a double, so it is compared as one. A missing size reads as -1 and
        // never matches.
        if (f.value(QStringLiteral("size")).toDouble(-1) != static_cast<double>(bytes.size())) {
            *error = QStringLiteral("%1 has %2 bytes; bundle.json says %3")
                         .arg(name)
                         .arg(bytes.size())
                         .arg(f.value(QStringLiteral("size")).toVariant().toString());
            return false;
        }
        // A missing sha256 reads as an empty string, which never equals a 64-digit hex digest.
        if (f.value(QStringLiteral("sha256")).toString() != BundleArchive::Sha256Hex(bytes)) {
            *error = QStringLiteral("%1 does not match its SHA-256 in bundle.json: the file was "
                                    "changed after the bundle was made")
                         .arg(name);
            return false;
        }
    }
    // Read has already taken bundle.json out of files, so the manifest need not list itself.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (!listed.contains(it.key())) {
            *error =
                QStringLiteral("%1 is in the archive but not listed in bundle.json").arg(it.key());
            return false;
        }
    return true;
}

// One entry's data, refused past the bound whatever its header claimed.
std::optional<QByteArray> ReadEntryData(archive* a, const QString& name, QString* error) {
    QByteArray data;
    // Data arrives 16 KiB at a time, however large the header says the entry is.
    char buffer[16384];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n == 0)
            return data;
        if (n < 0) {
            *error = QStringLiteral("the archive is cut short or damaged in %1: %2")
                         .arg(name, ArchiveMessage(a));
            return std::nullopt;
        }
        // Tested before appending, so data never exceeds kMaxFileBytes. For example, with 10 bytes
        // of room left, a 16384-byte chunk fails.
        if (data.size() + n > BundleArchive::kMaxFileBytes) {
            *error = QStringLiteral("%1 is larger than a support bundle's file may be (%2 bytes)")
                         .arg(name)
                         .arg(BundleArchive::kMaxFileBytes);
            return std::nullopt;
        }
        data.append(buffer, static_cast<qsizetype>(n));
    }
}
} // namespace

bool BundleArchive::SafeName(const QString& name) {
    // For example, "sensors/3/eeprom.bin" passes. "/etc/x" fails on the leading slash, "a/b/c/d"
    // fails with four parts, and "" fails.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9._-]{1,64}(/[A-Za-z0-9._-]{1,64}){0,2}$"));
    if (!pattern.match(name).hasMatch())
        return false;
    // The pattern allows dots, so "." and ".." match it and are refused here. "..." still passes.
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

QString BundleArchive::Sha256Hex(const QByteArray& bytes) {
    // Lowercase hex, 64 characters. CheckManifest compares strings exactly, so an uppercase digest
    // in bundle.json would not match.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> BundleArchive::Build(const QList<File>& files, QJsonObject summary,
                                               QString* error) {
    QJsonArray list;
    QSet<QString> names;
    for (const File& f : files) {
        // bundle.json is reserved because Build appends it itself, and duplicates would make names
        // ambiguous in the manifest.
        if (!SafeName(f.name) || f.name == kManifestName || names.contains(f.name)) {
            *error = QStringLiteral("\"%1\" cannot be a file of a support bundle").arg(f.name);
            return std::nullopt;
        }
        // The same per-file limit that ReadEntryData enforces.
        if (f.bytes.size() > kMaxFileBytes) {
            *error = QStringLiteral("%1 is larger than a support bundle's file may be").arg(f.name);
            return std::nullopt;
        }
        names.insert(f.name);
        list.append(QJsonObject{{QStringLiteral("name"), f.name},
                                {QStringLiteral("size"), static_cast<double>(f.bytes.size())},
                                {QStringLiteral("sha256"), Sha256Hex(f.bytes)}});
    }
    // Inserted after the caller's keys, so these replace any of the same name in summary.
    summary.insert(QStringLiteral("format"), kFormatName);
    summary.insert(QStringLiteral("version"), kFormatVersion);
    summary.insert(QStringLiteral("files"), list);

    QByteArray out;
    ArchivePtr a(archive_write_new());
    archive_write_set_format_pax_restricted(a.get());
    archive_write_add_filter_gzip(a.get());
    // With 1, the last block is not padded to full block size, and the output ends with the gzip
    // trailer.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    // No open or close callbacks; AppendToBytes collects the output in out.
    if (archive_write_open(a.get(), &out, nullptr, AppendToBytes, nullptr) != ARCHIVE_OK) {
        *error = ArchiveMessage(a.get());
        return std::nullopt;
    }
    QList<File> all = files;
    // The manifest goes last and is not in its own list, so its size and hash are not recorded.
    all.append({kManifestName, QJsonDocument(summary).toJson(QJsonDocument::Indented)});
    for (const File& f : all)
        if (!AddEntry(a.get(), f, error))
            return std::nullopt;
    // Closing flushes the tar end and the gzip trailer; out is incomplete until this succeeds.
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        *error = ArchiveMessage(a.get());
        return std::nullopt;
    }
    return out;
}

bool BundleArchive::Write(const QString& path, const QList<File>& files, const QJsonObject& summary,
                          QString* error) {
    // The whole archive is built in memory before the file is opened, so a build error never
    // touches path.
    const std::optional<QByteArray> bytes = Build(files, summary, error);
    if (!bytes)
        return false;
    // QSaveFile writes beside the target under a temporary name and renames on commit.
    QSaveFile out(path);
    // If opening, writing or commit fails, the error string is taken before cancelWriting discards
    // the temporary file.
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit()) {
        *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    return true;
}

std::optional<BundleArchive::Contents> BundleArchive::Read(const QByteArray& bytes,
                                                           QString* error) {
    // Checked before libarchive sees the bytes, since ReadFile is not the only caller.
    if (bytes.size() > kMaxArchiveBytes) {
        *error = QStringLiteral("the file is larger than a support bundle may be (%1 bytes)")
                     .arg(kMaxArchiveBytes);
        return std::nullopt;
    }
    ArchivePtr a(archive_read_new());
    // Only gzip and tar are enabled, so other formats fail at open or at the first header.
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_memory(a.get(), bytes.constData(), static_cast<size_t>(bytes.size())) !=
        ARCHIVE_OK) {
        *error =
            QStringLiteral("not a support bundle (a .tar.gz archive): ") + ArchiveMessage(a.get());
        return std::nullopt;
    }
    QMap<QString, QByteArray> files;
    qint64 total = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK) {
            *error = (files.isEmpty() ? QStringLiteral("not a support bundle (a .tar.gz archive): ")
                                      : QStringLiteral("the archive is cut short or damaged: ")) +
                     ArchiveMessage(a.get());
            return std::nullopt;
        }
        const char* raw = archive_entry_pathname(entry);
        // A null pathname becomes an empty name, which SafeName refuses.
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!SafeName(name)) {
            *error = QStringLiteral("the archive holds a file named \"%1\", which a support bundle "
                                    "never does (only plain names inside the bundle are read)")
                         .arg(name.left(80));
            return std::nullopt;
        }
        // Links, folders and devices are refused even when their names are safe.
        if (archive_entry_filetype(entry) != AE_IFREG) {
            *error = QStringLiteral("%1 is a link, folder or device, not a plain file").arg(name);
            return std::nullopt;
        }
        if (files.contains(name)) {
            *error = QStringLiteral("%1 is in the archive twice").arg(name);
            return std::nullopt;
        }
        // files also holds bundle.json, hence the +1. Up to 301 entries are kept, and the 302nd is
        // refused before its data is read.
        if (files.size() >= kMaxFiles + 1) {
            *error = QStringLiteral("the archive holds more than %1 files").arg(kMaxFiles);
            return std::nullopt;
        }
        std::optional<QByteArray> data = ReadEntryData(a.get(), name, error);
        if (!data)
            return std::nullopt;
        // total counts decompressed bytes over all entries, including the manifest. For example,
        // twelve files of 4 MiB reach 48 MiB exactly and pass; one more byte fails.
        total += data->size();
        if (total > kMaxTotalBytes) {
            *error =
                QStringLiteral("the archive unpacks to more than %1 bytes").arg(kMaxTotalBytes);
            return std::nullopt;
        }
        files.insert(name, *data);
    }
    if (!files.contains(kManifestName)) {
        *error = QStringLiteral("bundle.json is missing: not a support bundle, or cut short");
        return std::nullopt;
    }
    QJsonParseError parse{};
    // take removes the manifest from files, so Contents.files holds only the listed files, and
    // CheckManifest's unlisted test never sees it.
    const QJsonDocument doc = QJsonDocument::fromJson(files.take(kManifestName), &parse);
    if (!doc.isObject()) {
        *error = QStringLiteral("bundle.json is not readable JSON (%1)").arg(parse.errorString());
        return std::nullopt;
    }
    if (!CheckManifest(doc.object(), files, error))
        return std::nullopt;
    return Contents{doc.object(), files};
}

std::optional<BundleArchive::Contents> BundleArchive::ReadFile(const QString& path,
                                                               QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(path, in.errorString());
        return std::nullopt;
    }
    // Refused before reading. The read then asks for one byte past the bound, so Read's own size
    // check catches a file that grew since.
    if (in.size() > kMaxArchiveBytes) {
        *error = QStringLiteral("%1 is larger than a support bundle may be (%2 bytes)")
                     .arg(path)
                     .arg(kMaxArchiveBytes);
        return std::nullopt;
    }
    const QByteArray bytes = in.read(kMaxArchiveBytes + 1);
    std::optional<Contents> contents = Read(bytes, error);
    // Only Read's errors get the path prefix, since the open and size errors above already name
    // it.
    if (!contents)
        *error = path + QStringLiteral(": ") + *error;
    return contents;
}
