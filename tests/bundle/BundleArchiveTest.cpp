// The support bundle archive: what is written reads back whole, and an archive that was cut
// short, changed, or made to reach outside itself is refused with a message naming the fault.
#include "bundle/archive/BundleArchive.h"
#include "bundle/archive/BundledSensors.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace {
using BundleArchive::File;

// One archive entry as libarchive is asked to write it: type is an AE_IF* file type, and
// linkTarget is set only for symbolic links.
struct RawEntry {
    QString name;
    QByteArray bytes;
    unsigned type = AE_IFREG;
    QString linkTarget;
};

// libarchive write callback: it appends each block to the QByteArray passed as client and reports
// the whole block written, so the archive builds in memory.
la_ssize_t Append(archive*, void* client, const void* buffer, size_t length) {
    static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

// A .tar.gz made entry by entry, for archives the program itself would never write.
QByteArray RawArchive(const QList<RawEntry>& entries) {
    QByteArray out;
    archive* a = archive_write_new();
    // This is pax-restricted tar through gzip, the .tar.gz form that Read is fed.
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_open(a, &out, nullptr, Append, nullptr);
    for (const RawEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.toUtf8().constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (!e.linkTarget.isEmpty())
            archive_entry_set_symlink(entry, e.linkTarget.toUtf8().constData());
        // Only regular files carry data. Other types get size 0, so their header declares no body,
        // and an empty regular file writes no data block.
        archive_entry_set_size(entry, e.type == AE_IFREG ? e.bytes.size() : 0);
        archive_write_header(a, entry);
        if (e.type == AE_IFREG && !e.bytes.isEmpty())
            archive_write_data(a, e.bytes.constData(), size_t(e.bytes.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// 256 bytes all of one value, the length an EEPROM image must have; a 255-byte one is refused
// below.
QByteArray Eeprom(uint8_t fill) {
    return QByteArray(256, char(fill));
}

// One sensor with every field inside what Read accepts; the refusal tests change one field of this
// at a time.
BundledSensor Sensor3() {
    BundledSensor s;
    s.idTag = 3;
    s.code = 102;
    s.model = QStringLiteral("X-510/150");
    s.firmware = 72;
    s.plus = true;
    s.serial = 24003;
    s.partNumber = 730864601;
    s.statusKnown = true;
    s.detected = true;
    s.range = 6144;
    s.temperatureCount = 143;
    s.strength = 75;
    return s;
}

// A sensor's two files under the folder BundledSensors::Folder gives for its ID tag: identity JSON
// first, then the EEPROM image. withIdentity below relies on that order.
QList<File> SensorFiles(const BundledSensor& s, const QByteArray& eeprom) {
    const QString folder = BundledSensors::Folder(s.idTag);
    return {{folder + BundledSensors::kIdentity, BundledSensors::IdentityJson(s)},
            {folder + BundledSensors::kEeprom, eeprom}};
}

// Four files: two at the top level and one sensor's two. The archive also holds bundle.json, the
// manifest, which Read keeps apart from files.
QByteArray GoodArchive() {
    QString error;
    QList<File> files = {{QStringLiteral("program.json"), "{\"program\": \"kesta\"}"},
                         {QStringLiteral("bus-monitor.txt"), "00:00:01 OUT: 170 3 3 0 0 176\r\n"}};
    files += SensorFiles(Sensor3(), Eeprom(7));
    const std::optional<QByteArray> bytes = BundleArchive::Build(files, {}, &error);
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value; a failed build returns empty bytes.
    EXPECT_TRUE(bytes) << error.toStdString();
    return bytes.value_or(QByteArray());
}

// Every entry of an archive the program wrote, with the manifest as it was.
QList<RawEntry> EntriesOf(const QByteArray& archiveBytes) {
    QList<RawEntry> entries;
    archive* a = archive_read_new();
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    archive_read_open_memory(a, archiveBytes.constData(), size_t(archiveBytes.size()));
    archive_entry* entry = nullptr;
    // Reads each header until the end or an error and copies each entry's data in 4096-byte
    // pieces. Types and link targets keep their defaults, which fits the regular files the program
    // writes.
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        RawEntry e;
        e.name = QString::fromUtf8(archive_entry_pathname(entry));
        char buffer[4096];
        la_ssize_t n;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
            e.bytes.append(buffer, n);
        entries.append(e);
    }
    archive_read_free(a);
    return entries;
}
} // namespace

// Four files read back, the manifest lists the same four, and the EEPROM image comes through
// whole: byte 200 still holds the fill value 7.
TEST(BundleArchive, WhatIsWrittenReadsBackWithItsManifest) {
    QString error;
    const auto contents = BundleArchive::Read(GoodArchive(), &error);
    ASSERT_TRUE(contents) << error.toStdString();
    EXPECT_EQ(contents->files.size(), 4);
    EXPECT_EQ(contents->files.value("sensors/3/eeprom.bin"), Eeprom(7));
    EXPECT_EQ(contents->manifest.value("files").toArray().size(), 4);
    const auto sensors = BundledSensors::Read(*contents, &error);
    ASSERT_TRUE(sensors) << error.toStdString();
    ASSERT_EQ(sensors->size(), 1);
    const BundledSensor& s = sensors->at(0);
    EXPECT_EQ(s.idTag, 3);
    EXPECT_EQ(s.serial, 24003u);
    EXPECT_EQ(s.partNumber, 730864601u);
    EXPECT_TRUE(s.plus);
    EXPECT_EQ(s.range, 6144);
    EXPECT_EQ(s.eeprom[200], 7);
}

TEST(BundleArchive, AnArchiveCutShortAnywhereIsRefused) {
    const QByteArray good = GoodArchive();
    // Lengths run from empty to one byte short, so the cut falls at the start, in the middle and
    // at the very end. Each must fail with a message.
    for (const qsizetype keep : {qsizetype(0), qsizetype(10), good.size() / 3, good.size() / 2,
                                 good.size() - 40, good.size() - 1}) {
        QString error;
        EXPECT_FALSE(BundleArchive::Read(good.left(keep), &error)) << keep;
        EXPECT_FALSE(error.isEmpty()) << keep;
    }
}

TEST(BundleArchive, ArchivesThatAreNotWhatTheManifestSaysAreRefusedByName) {
    const QList<RawEntry> good = EntriesOf(GoodArchive());
    // Copies the good archive's entries, applies one change and writes them with RawArchive, so
    // the archive can hold what Build would not produce.
    auto changed = [&](const std::function<void(QList<RawEntry>&)>& change) {
        QList<RawEntry> entries = good;
        change(entries);
        return RawArchive(entries);
    };
    // Returns a reference to the named entry's bytes so a case can edit them in place. It throws
    // when the name is absent, so a wrong name fails the test instead of changing nothing.
    const auto bytesOf = [](QList<RawEntry>& e, const QString& name) -> QByteArray& {
        for (RawEntry& r : e)
            if (r.name == name)
                return r.bytes;
        throw std::logic_error("no such entry");
    };
    // Each case pairs an archive with text that the error must contain, so a refusal has to name
    // the file or the fault.
    const struct {
        const char* what;
        QByteArray archive;
        const char* message;
    } cases[] = {
        {"one EEPROM byte changed",
         changed([&](auto& e) { bytesOf(e, "sensors/3/eeprom.bin")[85] = 1; }),
         "sensors/3/eeprom.bin does not match its SHA-256"},
        {"a file cut short inside the archive",
         changed([&](auto& e) { bytesOf(e, "bus-monitor.txt").chop(3); }), "bus-monitor.txt has"},
        {"a file added", changed([&](auto& e) {
             e.append(RawEntry{"extra.txt", "x"});
         }),
         "extra.txt is in the archive but not listed"},
        {"a listed file missing", changed([&](auto& e) {
             e.removeIf([](const RawEntry& r) { return r.name == "program.json"; });
         }),
         "program.json is listed in bundle.json but missing"},
        {"no manifest", changed([&](auto& e) {
             e.removeIf([](const RawEntry& r) { return r.name == "bundle.json"; });
         }),
         "bundle.json is missing"},
        {"a name that climbs out", changed([&](auto& e) {
             // These entries are well formed apart from their names, with ".." segments or a
             // leading "/"; the refusal must quote the name.
             e.append(RawEntry{"../../etc/cron.d/x", "x"});
         }),
         "../../etc/cron.d/x"},
        {"an absolute name", changed([&](auto& e) {
             e.append(RawEntry{"/etc/passwd", "x"});
         }),
         "/etc/passwd"},
        {"a symbolic link", changed([&](auto& e) {
             // A link entry carries no data, and it is refused as a link whatever it points to.
             e.append(RawEntry{"sensors/3/link", {}, AE_IFLNK, "/etc/shadow"});
         }),
         "sensors/3/link is a link"},
        {"a file above the size bound", changed([&](auto& e) {
             // One byte over kMaxFileBytes.
             e.append(RawEntry{"big.bin", QByteArray(BundleArchive::kMaxFileBytes + 1, 'a')});
         }),
         "big.bin is larger"},
        {"a later format", changed([&](auto& e) {
             // Sets the manifest's version one past kFormatVersion. The expected text "format
             // version 2" means kFormatVersion is 1 here.
             QJsonObject m = QJsonDocument::fromJson(bytesOf(e, "bundle.json")).object();
             m["version"] = BundleArchive::kFormatVersion + 1;
             bytesOf(e, "bundle.json") = QJsonDocument(m).toJson();
         }),
         "format version 2"},
        {"not an archive at all", QByteArray("Range1 = 12\r\n"), "not a support bundle"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(BundleArchive::Read(c.archive, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.message)))
            << c.what << ": " << error.toStdString();
    }
}

TEST(BundleArchive, SensorValuesNoSensorCouldHoldAreRefused) {
    // Builds a one-sensor bundle with one change to its identity JSON, reads it back, and returns
    // the error from BundledSensors::Read, which is empty when it accepts. The archive itself must
    // still read, so each fault lies in the values alone.
    const auto withIdentity = [](const std::function<void(QJsonObject&)>& change,
                                 const QByteArray& eeprom = Eeprom(0)) {
        QList<File> files = SensorFiles(Sensor3(), eeprom);
        QJsonObject o = QJsonDocument::fromJson(files[0].bytes).object();
        change(o);
        files[0].bytes = QJsonDocument(o).toJson();
        QString error;
        const auto bytes = BundleArchive::Build(files, {}, &error);
        const auto contents = BundleArchive::Read(*bytes, &error);
        EXPECT_TRUE(contents) << error.toStdString();
        BundledSensors::Read(*contents, &error);
        return error;
    };
    EXPECT_TRUE(
        withIdentity([](QJsonObject&) {}, Eeprom(1).left(255)).contains("must hold 256 bytes"));
    // Code 300, a status range of 70000, an ID tag of 4 against folder 3, and an unknown kind are
    // each refused by field name; the unchanged sensor at the end gives no error.
    EXPECT_TRUE(withIdentity([](QJsonObject& o) { o["code"] = 300; }).contains("\"code\""));
    EXPECT_TRUE(withIdentity([](QJsonObject& o) { o["idTag"] = 4; }).contains("differs"));
    EXPECT_TRUE(withIdentity([](QJsonObject& o) {
                    QJsonObject s = o["status"].toObject();
                    s["range"] = 70000;
                    o["status"] = s;
                }).contains("status: \"range\""));
    EXPECT_TRUE(withIdentity([](QJsonObject& o) { o["kind"] = "robot"; }).contains("\"kind\""));
    EXPECT_TRUE(withIdentity([](QJsonObject&) {}).isEmpty());
}

TEST(BundleArchive, TheFileAppearsUnderItsNameOnlyWhenComplete) {
    QTemporaryDir dir;
    const QString path = dir.filePath("case.tar.gz");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the bundle saved yesterday");
    old.close();
    QString error;
    // A file that cannot be packed leaves yesterday's bundle as it was, and nothing beside it.
    EXPECT_FALSE(BundleArchive::Write(path, {{"../x", "y"}}, {}, &error));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the bundle saved yesterday");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"case.tar.gz"});

    // A good write replaces the old file, reads back, and again leaves only the one file.
    ASSERT_TRUE(BundleArchive::Write(path, {{"program.json", "{}"}}, {}, &error))
        << error.toStdString();
    EXPECT_TRUE(BundleArchive::ReadFile(path, &error)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"case.tar.gz"});
}
