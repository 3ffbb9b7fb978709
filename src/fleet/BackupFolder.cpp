/*
 * Names a sensor's backup files and loads a backup folder, checking each file that manifest.json
 * lists against the SHA-256 recorded there. LoadBackupFolder does not stop at a faulty sensor:
 * each problem becomes one line in the folder's list, and the remaining sensors are still read, so
 * the caller sees every problem at once.
 */
#include "fleet/BackupFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace BackupFiles {
namespace {
QString Stem(int idTag, int64_t serial) {
    // The ID tag is padded to two digits and the serial is written in full: ID 5 with serial 12345
    // gives id05-sn12345, and ID 123 gives id123-sn12345.
    return QStringLiteral("id%1-sn%2").arg(idTag, 2, 10, QLatin1Char('0')).arg(serial);
}
} // namespace
QString SettingsName(int idTag, int64_t serial) {
    return Stem(idTag, serial) + QStringLiteral("-settings.txt");
}
QString EepromName(int idTag, int64_t serial) {
    return Stem(idTag, serial) + QStringLiteral("-eeprom.bin");
}
QString DumpName(int idTag, int64_t serial) {
    return Stem(idTag, serial) + QStringLiteral("-dump.txt");
}
QString Sha256Hex(const QByteArray& bytes) {
    // Produces lower-case hex; CheckedFile lower-cases the manifest's value before comparing, so
    // an upper-case hash in a manifest still matches.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
} // namespace BackupFiles

const BackedUpSensor* BackupFolder::ByIdTag(int idTag) const {
    for (const BackedUpSensor& s : sensors)
        if (s.snapshot.idTag == idTag)
            return &s;
    return nullptr;
}

namespace {
// A manifest is outside input: a name must stay inside the folder.
bool PlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// Reads one file the manifest names and checks it; the bytes, or a problem line.
QByteArray CheckedFile(const QString& folder, const QJsonObject& entry, QStringList& problems) {
    // A missing name reads as an empty string, which PlainFileName rejects, so an entry without
    // its file object is reported as naming a file outside the folder.
    const QString name = entry.value(QStringLiteral("name")).toString();
    if (!PlainFileName(name)) {
        problems
            << QStringLiteral("manifest.json names a file outside the folder: \"%1\"").arg(name);
        return {};
    }
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("%1: missing (%2)").arg(name, file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    // Each failure adds exactly one problem line and returns empty bytes; a file that is truly
    // empty and matches its hash also returns empty, with no problem.
    if (BackupFiles::Sha256Hex(bytes) !=
        entry.value(QStringLiteral("sha256")).toString().toLower()) {
        problems << QStringLiteral("%1: SHA-256 does not match the manifest (changed after the "
                                   "backup)")
                        .arg(name);
        return {};
    }
    return bytes;
}
} // namespace

BackupFolder LoadBackupFolder(const QString& path) {
    BackupFolder b;
    b.path = path;
    QFile manifest(QDir(path).filePath(QLatin1String(BackupFiles::kManifest)));
    if (!QFileInfo(path).isDir()) {
        b.problems << QStringLiteral("%1 is not a folder").arg(path);
        return b;
    }
    if (!manifest.open(QIODevice::ReadOnly)) {
        b.problems
            << QStringLiteral("%1 holds no manifest.json: not a bus backup folder").arg(path);
        return b;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(manifest.readAll(), &error);
    // Anything but a JSON object, whether an array or unparsable text, ends the load here with the
    // parser's message.
    if (!doc.isObject()) {
        b.problems << QStringLiteral("manifest.json cannot be read: ") + error.errorString();
        return b;
    }
    const QJsonObject root = doc.object();
    // Header fields are read leniently: absent ones leave empty strings, not problems.
    b.programVersion = root.value(QStringLiteral("programVersion")).toString();
    b.port = root.value(QStringLiteral("port")).toString();
    b.time = root.value(QStringLiteral("time")).toString();
    const QJsonArray sensors = root.value(QStringLiteral("sensors")).toArray();
    // An empty or missing sensor list is a problem, so the folder is unusable.
    if (sensors.isEmpty())
        b.problems << QStringLiteral("manifest.json lists no sensors");
    for (const QJsonValue& v : sensors) {
        const QJsonObject o = v.toObject();
        const QJsonObject files = o.value(QStringLiteral("files")).toObject();
        BackedUpSensor s;
        // A missing ID tag reads as -1. The range 1 to 255 is what fits the snapshot's uint8_t
        // tag, and a sensor outside it is left out of the list as well as flagged.
        const int idTag = o.value(QStringLiteral("idTag")).toInt(-1);
        if (idTag < 1 || idTag > 255) {
            b.problems << QStringLiteral("manifest.json: a sensor without a valid ID tag");
            continue;
        }
        s.snapshot.idTag = static_cast<uint8_t>(idTag);
        s.snapshot.sensorCode = o.value(QStringLiteral("sensorCode")).toInt();
        s.snapshot.fwVersion = o.value(QStringLiteral("firmware")).toInt();
        s.model = o.value(QStringLiteral("model")).toString();
        s.serialNumber = o.value(QStringLiteral("serialNumber")).toInteger();
        s.partNumber = o.value(QStringLiteral("partNumber")).toInteger();
        const QJsonObject settings = files.value(QStringLiteral("settings")).toObject();
        const QJsonObject eeprom = files.value(QStringLiteral("eeprom")).toObject();
        const QJsonObject dump = files.value(QStringLiteral("dump")).toObject();
        s.settingsFile = settings.value(QStringLiteral("name")).toString();
        s.eepromFile = eeprom.value(QStringLiteral("name")).toString();
        s.dumpFile = dump.value(QStringLiteral("name")).toString();
        // The settings file and dump are checked only for presence and hash; their contents are
        // not kept.
        CheckedFile(path, settings, b.problems);
        CheckedFile(path, dump, b.problems);
        const QByteArray raw = CheckedFile(path, eeprom, b.problems);
        // Only an image of exactly 256 bytes is copied. The serial number read from it must equal
        // the manifest's, which ties the raw file to its entry.
        if (raw.size() == 256) {
            std::copy(raw.begin(), raw.end(), s.snapshot.image.begin());
            if (s.snapshot.SerialNumber() != s.serialNumber)
                b.problems << QStringLiteral("%1: the serial number it holds is not the "
                                             "manifest's")
                                  .arg(s.eepromFile);
        } else if (!raw.isEmpty()) {
            b.problems << QStringLiteral("%1: %2 bytes, not 256").arg(s.eepromFile).arg(raw.size());
        }
        // The sensor is kept even when its files have problems, so its manifest data can still be
        // shown while Usable reports false.
        b.sensors << s;
    }
    return b;
}
