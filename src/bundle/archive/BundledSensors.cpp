/*
 * Reads and writes the per-sensor records of a bundle. Read walks every archive entry and keeps
 * only paths of the form sensors/<tag>/identity.json. It parses each one through ReadIdentity,
 * which calls ReadStatus and ReadEcho; all three check every number with WholeNumber or
 * RealNumber. Read then loads the 256-byte EEPROM file beside the identity file and returns the
 * sensors sorted by tag. The first bad value stops the whole read with a message that names the
 * file, plus a "status: " or "echo: " prefix for nested objects. IdentityJson writes the same
 * shape back and adds a derived status distanceIn that the reader never reads.
 */
#include "bundle/archive/BundledSensors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// A number of the identity file that must be a whole number in [low, high].
bool WholeNumber(const QJsonObject& o, const char* key, double low, double high, double* out,
                 QString* why) {
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(std::nan(""));
    // Bounds are inclusive and fractions fail: with low 0 and high 5, a value of 2.5 or 6 sets the
    // message and returns false. The 'f', 0 formatting prints 4294967295 in full rather than in
    // exponent form.
    if (!v.isDouble() || std::isnan(d) || d != std::floor(d) || d < low || d > high) {
        *why = QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                   .arg(QLatin1String(key))
                   .arg(low, 0, 'f', 0)
                   .arg(high, 0, 'f', 0);
        return false;
    }
    *out = d;
    return true;
}

bool RealNumber(const QJsonObject& o, const char* key, double low, double high, double* out,
                QString* why) {
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(std::nan(""));
    // Fractions are allowed here; only non-numbers, infinite values and values outside the
    // inclusive bounds are rejected.
    if (!v.isDouble() || !std::isfinite(d) || d < low || d > high) {
        *why = QStringLiteral("\"%1\" must be a number from %2 to %3")
                   .arg(QLatin1String(key))
                   .arg(low)
                   .arg(high);
        return false;
    }
    *out = d;
    return true;
}

bool ReadEcho(const QJsonObject& o, BundledEcho* e, QString* why) {
    double trace = 0, distance = 0, sample = 0, volts = 0;
    // The checks short-circuit, so *why describes the first failing key and the later keys are not
    // examined.
    if (!WholeNumber(o, "trace", 0, 5, &trace, why) ||
        !RealNumber(o, "distanceIn", 0, 10000, &distance, why) ||
        !WholeNumber(o, "sample", 0, 255, &sample, why) ||
        !RealNumber(o, "volts", 0, 10, &volts, why))
        return false;
    e->trace = static_cast<int32_t>(trace);
    e->distanceIn = distance;
    e->sample = static_cast<int32_t>(sample);
    e->volts = volts;
    // toBool gives false for a missing or non-boolean value, so these two flags are optional and
    // never cause a failure.
    e->shortPing = o.value(QStringLiteral("shortPing")).toBool();
    e->highGain = o.value(QStringLiteral("highGain")).toBool();
    return true;
}

bool ReadStatus(const QJsonObject& o, BundledSensor* s, QString* why) {
    double range = 0, temperature = 0, strength = 0;
    // range is in 1/128 inch, so its upper bound 65535 is just under 512 inches.
    if (!WholeNumber(o, "range", 0, 65535, &range, why) ||
        !WholeNumber(o, "temperatureCount", 0, 255, &temperature, why) ||
        !WholeNumber(o, "strength", 0, 100, &strength, why))
        return false;
    // statusKnown becomes true only after all three numbers have passed.
    s->statusKnown = true;
    s->detected = o.value(QStringLiteral("detected")).toBool();
    s->range = static_cast<int32_t>(range);
    s->temperatureCount = static_cast<int32_t>(temperature);
    s->strength = static_cast<int32_t>(strength);
    return true;
}

bool ReadIdentity(const QJsonObject& o, BundledSensor* s, QString* why) {
    double code = 0, firmware = 0, serial = 0, part = 0;
    // A missing or non-string "kind" reads as an empty string and is rejected.
    const QString kind = o.value(QStringLiteral("kind")).toString();
    if (kind != QLatin1String("sensor") && kind != QLatin1String("bootloader")) {
        *why = QStringLiteral("\"kind\" must be \"sensor\" or \"bootloader\"");
        return false;
    }
    s->bootloaderOnly = kind == QLatin1String("bootloader");
    if (!WholeNumber(o, "code", 0, 255, &code, why) ||
        !WholeNumber(o, "firmware", 0, 255, &firmware, why) ||
        !WholeNumber(o, "serial", 0, 4294967295.0, &serial, why) ||
        !WholeNumber(o, "partNumber", 0, 4294967295.0, &part, why))
        return false;
    s->code = static_cast<int32_t>(code);
    s->firmware = static_cast<int32_t>(firmware);
    s->serial = static_cast<uint32_t>(serial);
    s->partNumber = static_cast<uint32_t>(part);
    s->plus = o.value(QStringLiteral("plus")).toBool();
    // A longer model name is cut to 64 characters instead of being rejected.
    s->model = o.value(QStringLiteral("model")).toString().left(64);
    const QJsonValue status = o.value(QStringLiteral("status"));
    // A status that is absent or is not an object is skipped, and statusKnown stays false. A
    // status object that fails its checks gets the "status: " prefix added to the inner message.
    if (status.isObject() && !ReadStatus(status.toObject(), s, why)) {
        *why = QStringLiteral("status: ") + *why;
        return false;
    }
    const QJsonValue echo = o.value(QStringLiteral("echo"));
    if (echo.isObject()) {
        // The echo is filled in a local first, so s->echo is only set once every echo field has
        // passed.
        BundledEcho e;
        if (!ReadEcho(echo.toObject(), &e, why)) {
            *why = QStringLiteral("echo: ") + *why;
            return false;
        }
        s->echo = e;
    }
    return true;
}
} // namespace

QString BundledSensors::Folder(int32_t idTag) {
    // For example, Folder(7) gives "sensors/7/". The trailing slash lets a file name such as
    // kEeprom be appended directly.
    return QStringLiteral("sensors/%1/").arg(idTag);
}

QByteArray BundledSensors::IdentityJson(const BundledSensor& s) {
    // serial and partNumber are written as doubles, which hold every 32-bit value exactly, and
    // WholeNumber accepts them back on reading.
    QJsonObject o{{QStringLiteral("idTag"), s.idTag},
                  {QStringLiteral("kind"),
                   s.bootloaderOnly ? QStringLiteral("bootloader") : QStringLiteral("sensor")},
                  {QStringLiteral("code"), s.code},
                  {QStringLiteral("model"), s.model},
                  {QStringLiteral("firmware"), s.firmware},
                  {QStringLiteral("plus"), s.plus},
                  {QStringLiteral("serial"), static_cast<double>(s.serial)},
                  {QStringLiteral("partNumber"), static_cast<double>(s.partNumber)}};
    // The status distanceIn is range / 128, so a range of 1280 is written as 10.0 inches.
    if (s.statusKnown)
        o.insert(QStringLiteral("status"),
                 QJsonObject{{QStringLiteral("detected"), s.detected},
                             {QStringLiteral("range"), s.range},
                             {QStringLiteral("distanceIn"), s.range / 128.0},
                             {QStringLiteral("temperatureCount"), s.temperatureCount},
                             {QStringLiteral("strength"), s.strength}});
    if (s.echo)
        o.insert(QStringLiteral("echo"),
                 QJsonObject{{QStringLiteral("trace"), s.echo->trace},
                             {QStringLiteral("shortPing"), s.echo->shortPing},
                             {QStringLiteral("highGain"), s.echo->highGain},
                             {QStringLiteral("distanceIn"), s.echo->distanceIn},
                             {QStringLiteral("sample"), s.echo->sample},
                             {QStringLiteral("volts"), s.echo->volts}});
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<QList<BundledSensor>> BundledSensors::Read(const BundleArchive::Contents& contents,
                                                         QString* error) {
    // The tag is 1 to 99 with no leading zero, so "sensors/07/identity.json" is skipped without an
    // error. Tags 33 to 99 match here and are rejected by the kMaxIDTag check below.
    static const QRegularExpression identity(
        QStringLiteral("^sensors/([1-9][0-9]?)/identity\\.json$"));
    QList<BundledSensor> sensors;
    // Entries come in whatever order contents.files gives them, which is why the result is sorted
    // at the end.
    for (auto it = contents.files.cbegin(); it != contents.files.cend(); ++it) {
        const QRegularExpressionMatch m = identity.match(it.key());
        if (!m.hasMatch())
            continue;
        BundledSensor s;
        s.idTag = m.captured(1).toInt();
        const QString where = it.key() + QStringLiteral(": ");
        if (s.idTag < 1 || s.idTag > kMaxIDTag) {
            *error =
                where + QStringLiteral("ID tag %1 is outside 1 to %2").arg(s.idTag).arg(kMaxIDTag);
            return std::nullopt;
        }
        QJsonParseError parse{};
        // Input that is not JSON, or JSON that is not an object, is rejected with the parser's
        // error text.
        const QJsonDocument doc = QJsonDocument::fromJson(it.value(), &parse);
        QString why;
        if (!doc.isObject()) {
            *error = where + QStringLiteral("not readable JSON (%1)").arg(parse.errorString());
            return std::nullopt;
        }
        // toInt(-1) turns a missing or non-integer idTag into -1, which never equals a tag of 1 to
        // 32.
        if (doc.object().value(QStringLiteral("idTag")).toInt(-1) != s.idTag) {
            *error = where + QStringLiteral("\"idTag\" differs from the folder it is in");
            return std::nullopt;
        }
        if (!ReadIdentity(doc.object(), &s, &why)) {
            *error = where + why;
            return std::nullopt;
        }
        const QString eepromName = Folder(s.idTag) + kEeprom;
        // value() gives an empty array when the file is absent, and contains() below tells that
        // case apart.
        const QByteArray eeprom = contents.files.value(eepromName);
        // A unit without firmware has no EEPROM to read: its file is left out.
        if (s.bootloaderOnly && !contents.files.contains(eepromName)) {
            sensors.append(s);
            continue;
        }
        // The size must equal the array size, 256. A missing file for a normal sensor reads as 0
        // bytes and fails here.
        if (eeprom.size() != static_cast<qsizetype>(s.eeprom.size())) {
            *error = QStringLiteral("%1 must hold 256 bytes; it holds %2")
                         .arg(eepromName)
                         .arg(eeprom.size());
            return std::nullopt;
        }
        // Each char of the file becomes one uint8_t of the array.
        std::copy(eeprom.begin(), eeprom.end(), s.eeprom.begin());
        sensors.append(s);
    }
    // Tags cannot repeat: each tag has exactly one matching path, because the pattern allows no
    // leading zeros.
    std::sort(sensors.begin(), sensors.end(),
              [](const BundledSensor& a, const BundledSensor& b) { return a.idTag < b.idTag; });
    return sensors;
}
