/*
 * Turns scenario JSON, either a built-in text or a file, into a Scenario of checked SensorEntry
 * values, and puts a Scenario onto a BusState as simulated sensors. LoadScenario tries the
 * built-in names first and then a file; both go through ParseScenarioJson, which checks the
 * top-level keys, temperature, seed and bus faults, hands each sensor object to ParseSensor and
 * rejects repeated ID tags. Each check stops at the first problem with a message naming the
 * scenario or the sensor. ApplyScenario builds each sensor from its factory EEPROM image, lays the
 * scenario's bytes over it and takes a first measurement with the reseeded generator.
 */
#include "Scenario.h"

#include "BusState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace kestasim {

namespace {

// The built-in scenarios are written in the same JSON a user would write, so they document the
// format and go through the same checks.
const char* const kDemo = R"json({
  "name": "demo",
  "description": "three sensors of different families: a 150 kHz voltage sensor, a 160 kHz current-output sensor and an older 95 kHz sensor (firmware 52)",
  "sensors": [
    {"id": 1, "code": 102, "firmware": 72, "plus": true, "target": "48 in", "strength": 75, "rangeNoise": 2},
    {"id": 2, "code": 146, "firmware": 65, "target": "30 in", "strength": 100, "rangeNoise": 2},
    {"id": 3, "code": 101, "firmware": 52, "target": "120 in", "strength": 50, "rangeNoise": 3}
  ]
})json";

// A bootloader entry needs only its ID; every other field keeps its SensorEntry default.
const char* const kBootloader = R"json({
  "name": "bootloader",
  "description": "one unit without firmware: it answers the status request with the bootloader signature and nothing else",
  "sensors": [ {"id": 1, "kind": "bootloader"} ]
})json";

// Sensor 4's "eeprom" object overwrites bytes 30 and 31 after the factory image is built, which is
// how a hand-changed setting is set up.
const char* const kMixed = R"json({
  "name": "mixed",
  "description": "a foreign device (ID 1), a code-141 sensor without the Plus marker (ID 2), a bootloader-only unit (ID 3), a sensor whose long-ping thresholds were changed by hand, so its sensitivity matches no preset (ID 4), and an ordinary sensor (ID 5)",
  "sensors": [
    {"id": 1, "kind": "foreign", "code": 77, "firmware": 12, "target": "40 in"},
    {"id": 2, "code": 141, "firmware": 72, "plus": false, "target": "60 in"},
    {"id": 3, "kind": "bootloader"},
    {"id": 4, "code": 102, "firmware": 72, "target": "36 in", "eeprom": {"30": 11, "31": 7}},
    {"id": 5, "code": 147, "firmware": 66, "target": "90 in", "strength": 50}
  ]
})json";

// Builds 32 entries whose values follow from the ID tag, so a full bus needs no written list.
// Codes cycle through kCodes: ID 9 gets kCodes[8 % 7] = 101.
QByteArray FullBusJson() {
    static const int kCodes[] = {100, 101, 102, 106, 107, 146, 147};
    QJsonArray sensors;
    for (int id = 1; id <= 32; ++id) {
        const int code = kCodes[(id - 1) % 7];
        const int freq = LookUpModel(code).freq;
        const double reach = freq == 95 ? 200 : freq == 150 ? 100 : 50;
        // Older firmware hears its echo at low gain only; a strong target keeps every sensor on
        // this bus seeing its own.
        const bool older = id % 5 == 0;
        // Example for ID 9: firmware 60 + 9 % 13 = 69, strength 25 * (1 + 9 % 4) = 50, target 12 +
        // 63 % reach inches. Every fifth ID gets firmware 55 and strength 100 instead.
        QJsonObject s{{"id", id},
                      {"code", code},
                      {"firmware", older ? 55 : 60 + id % 13},
                      {"target", QStringLiteral("%1 in").arg(12 + (id * 7) % int(reach))},
                      {"strength", older ? 100 : 25 * (1 + id % 4)}};
        sensors.append(s);
    }
    QJsonObject root{{"name", "full-bus"},
                     {"description", "32 sensors, ID tags 1 to 32, every family code in turn"},
                     {"sensors", sensors}};
    return QJsonDocument(root).toJson();
}

// An empty result means the name is not built in, which LoadScenario uses to fall back to a file.
// full-bus is generated afresh on each call.
QByteArray BuiltIn(const QString& name) {
    if (name == QLatin1String("demo"))
        return kDemo;
    if (name == QLatin1String("full-bus"))
        return FullBusJson();
    if (name == QLatin1String("bootloader"))
        return kBootloader;
    if (name == QLatin1String("mixed"))
        return kMixed;
    return {};
}

// Any key outside allowed is an error, so a misspelt key is reported instead of being ignored; the
// message lists the accepted keys.
bool CheckKeys(const QJsonObject& o, const QStringList& allowed, const QString& where,
               QString* error) {
    for (const QString& k : o.keys()) {
        if (!allowed.contains(k)) {
            *error = QStringLiteral("%1: unknown key \"%2\" (expected one of: %3)")
                         .arg(where, k, allowed.join(QStringLiteral(", ")));
            return false;
        }
    }
    return true;
}

// JSON numbers arrive as doubles of any size. The range is checked on the double and only a value
// known to fit is converted: converting one that does not fit is undefined behaviour.
template <typename T>
bool WholeIn(const QJsonObject& o, const QString& key, T lo, T hi, T* out, const QString& where,
             QString* error) {
    // An absent key is not an error: *out keeps the caller's default.
    if (!o.contains(key))
        return true;
    const QJsonValue v = o.value(key);
    const double d = v.toDouble();
    // The range test is written negated so that anything not inside lo..hi fails, and d !=
    // trunc(d) rejects fractions; a string such as "5" fails isDouble. E.g. id 32.5 fails as a
    // fraction, and id 33 fails the range.
    if (!v.isDouble() || !(d >= double(lo) && d <= double(hi)) || d != std::trunc(d)) {
        *error = QStringLiteral("%1: \"%2\" must be a whole number from %3 to %4")
                     .arg(where, key)
                     .arg(lo)
                     .arg(hi);
        return false;
    }
    *out = T(d);
    return true;
}

// Air temperature in degrees C, within what the control language's "temp" accepts.
bool TemperatureIn(const QJsonObject& o, const QString& where, std::optional<double>* out,
                   QString* error) {
    // An absent key leaves *out empty so the caller's fallback applies.
    if (!o.contains("temperature"))
        return true;
    const QJsonValue v = o.value("temperature");
    const double c = v.toDouble();
    if (!v.isDouble() || !(c >= kMinAirC && c <= kMaxAirC)) {
        *error = QStringLiteral("%1: \"temperature\" must be a number from %2 to %3 (degrees C)")
                     .arg(where)
                     .arg(kMinAirC)
                     .arg(kMaxAirC);
        return false;
    }
    *out = c;
    return true;
}

// Each list item becomes one Fault stored under its kind, so a later item of the same kind
// replaces an earlier one. A missing "faults" key means no faults.
bool ParseFaults(const QJsonValue& v, FaultSet* out, const QString& where, QString* error) {
    if (v.isUndefined())
        return true;
    if (!v.isArray()) {
        *error = where + QStringLiteral(": \"faults\" must be a list");
        return false;
    }
    for (const QJsonValue& item : v.toArray()) {
        const QJsonObject f = item.toObject();
        if (!CheckKeys(f, {"kind", "share", "arg"}, where + QStringLiteral(" fault"), error))
            return false;
        FaultKind kind;
        if (!ParseFaultKind(f.value("kind").toString(), &kind)) {
            *error = QStringLiteral("%1: unknown fault \"%2\" (known: %3)")
                         .arg(where, f.value("kind").toString(),
                              FaultNames().join(QStringLiteral(", ")));
            return false;
        }
        // share and arg may be numbers or strings; numbers become text so MakeFault parses both
        // alike, and an absent key gives an empty string.
        auto text = [&](const char* key) {
            const QJsonValue x = f.value(QLatin1String(key));
            return x.isDouble() ? QString::number(x.toDouble()) : x.toString();
        };
        Fault fault;
        // MakeFault reports a problem as a non-empty message; an empty one means the fault was
        // built.
        const QString problem = MakeFault(kind, text("share"), text("arg"), &fault);
        if (!problem.isEmpty()) {
            *error = where + QStringLiteral(" fault ") + FaultName(kind) + QStringLiteral(": ") +
                     problem;
            return false;
        }
        (*out)[kind] = fault;
    }
    return true;
}

// Fields absent from o keep the values already in *s, which are the SensorEntry defaults when
// called from ParseScenarioJson.
bool ParseSensor(const QJsonObject& o, int index, SensorEntry* s, QString* error) {
    QString where = QStringLiteral("sensor %1").arg(index + 1);
    if (!CheckKeys(o,
                   {"id", "kind", "code", "firmware", "plus", "partNumber", "serial", "target",
                    "strength", "temperature", "rangeNoise", "gainError", "eeprom", "faults"},
                   where, error))
        return false;
    if (!o.contains("id")) {
        *error = where + QStringLiteral(": \"id\" is missing");
        return false;
    }
    // The ID is read first so later messages name the sensor by its ID tag instead of its place in
    // the list.
    if (!WholeIn(o, "id", 1, 32, &s->id, where, error))
        return false;
    where = QStringLiteral("sensor with ID tag %1").arg(s->id);
    const QString kind = o.value("kind").toString(QStringLiteral("sensor"));
    if (kind == QLatin1String("bootloader"))
        s->kind = SensorKind::Bootloader;
    else if (kind == QLatin1String("foreign"))
        s->kind = SensorKind::Foreign;
    else if (kind != QLatin1String("sensor")) {
        *error = where + QStringLiteral(": \"kind\" must be sensor, bootloader or foreign");
        return false;
    }
    // Set before "code" is read, so a foreign entry that gives its own code keeps that one.
    if (s->kind == SensorKind::Foreign)
        s->code = 77;
    // Fields that are not int are read into int locals and converted after all checks pass; the
    // 0x7fffffff limits keep part and serial inside int before the conversion to uint32_t.
    int strength = s->strength, noise = 0, part = 0, serial = 0;
    if (!WholeIn(o, "code", 0, 255, &s->code, where, error) ||
        !WholeIn(o, "firmware", 0, 255, &s->firmware, where, error) ||
        !WholeIn(o, "strength", 0, 100, &strength, where, error) ||
        !WholeIn(o, "rangeNoise", 0, 1000, &noise, where, error) ||
        !WholeIn(o, "partNumber", 0, 0x7fffffff, &part, where, error) ||
        !WholeIn(o, "serial", 0, 0x7fffffff, &serial, where, error))
        return false;
    s->strength = strength;
    s->rangeNoise = noise;
    s->partNumber = uint32_t(part);
    s->serial = uint32_t(serial);
    // Set only when given: otherwise the optional stays empty and BuildSensor derives Plus from
    // the firmware. A non-boolean value reads as false.
    if (o.contains("plus"))
        s->plus = o.value("plus").toBool();
    if (!TemperatureIn(o, where, &s->temperatureC, error))
        return false;
    if (o.contains("gainError")) {
        const QJsonValue g = o.value("gainError");
        if (!g.isDouble() || !(std::abs(g.toDouble()) <= kMaxGainError)) {
            *error = QStringLiteral("%1: \"gainError\" must be a fraction from -%2 to %2")
                         .arg(where)
                         .arg(kMaxGainError);
            return false;
        }
        s->gainError = g.toDouble();
    }
    const QJsonValue t = o.value("target");
    // null or false removes the target. true gives an empty string, which ParseDistance rejects
    // below; an absent key keeps the default distance.
    if (t.isNull() || (t.isBool() && !t.toBool())) {
        s->target = false;
    } else if (!t.isUndefined()) {
        // A bare number such as 48 becomes "48" and is read as inches; the target flag keeps its
        // default.
        const auto d = ParseDistance(t.isDouble() ? QString::number(t.toDouble()) : t.toString());
        if (!d) {
            *error =
                where +
                QStringLiteral(
                    ": \"target\" must be a distance such as 48, \"48 in\" or \"1.2 m\", or null");
            return false;
        }
        s->distanceIn = *d;
    }
    const QJsonObject image = o.value("eeprom").toObject();
    for (auto it = image.begin(); it != image.end(); ++it) {
        bool ok = false;
        // Base 0 accepts decimal, 0x hex and leading-0 octal, so "30" and "0x1E" name the same
        // byte. A non-number value reads as -1 and fails the range test; a fractional one is
        // truncated by the int conversion.
        const int address = it.key().toInt(&ok, 0);
        const double value = it.value().toDouble(-1);
        if (!ok || address < 0 || address > 255 || value < 0 || value > 255) {
            *error = where + QStringLiteral(": eeprom entries are \"address\": byte, 0..255 each");
            return false;
        }
        // Kept in QJsonObject's key order; BuildSensor writes them in turn, so when two keys name
        // one address the later key in that order wins.
        s->eeprom.emplace_back(address, int(value));
    }
    return ParseFaults(o.value("faults"), &s->faults, where, error);
}

} // namespace

// The text is lowercased first, so "48 IN" works. There must be at least one digit after any
// decimal point, so "48." and negative numbers do not match. E.g. "1.2 m" gives 1.2 / 0.0254,
// about 47.24 inches, and "4 ft" gives 48.
std::optional<double> ParseDistance(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*(in|\"|cm|mm|m|ft)?\\s*$"));
    const auto m = re.match(text.toLower());
    if (!m.hasMatch())
        return std::nullopt;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("cm"))
        return v / 2.54;
    if (unit == QLatin1String("mm"))
        return v / 25.4;
    if (unit == QLatin1String("m"))
        return v / 0.0254;
    if (unit == QLatin1String("ft"))
        return v * 12.0;
    // No unit, "in" or the inch mark '"' all mean inches.
    return v;
}

QStringList BuiltInScenarioNames() {
    return {QStringLiteral("demo"), QStringLiteral("full-bus"), QStringLiteral("bootloader"),
            QStringLiteral("mixed")};
}

// Each built-in text is parsed only for its description; arg(name, -11) pads the name on the right
// to 11 columns.
QString BuiltInScenarioHelp() {
    QStringList lines;
    for (const QString& name : BuiltInScenarioNames()) {
        Scenario s;
        QString error;
        ParseScenarioJson(BuiltIn(name), &s, &error);
        lines << QStringLiteral("  %1 - %2").arg(name, -11).arg(s.description);
    }
    return lines.join(QLatin1Char('\n'));
}

// *out is assigned only after every check has passed, so a failure leaves it unchanged.
bool ParseScenarioJson(const QByteArray& json, Scenario* out, QString* error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error =
            QStringLiteral("not valid JSON at offset %1: %2").arg(pe.offset).arg(pe.errorString());
        return false;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("a scenario is a JSON object with a \"sensors\" list");
        return false;
    }
    const QJsonObject root = doc.object();
    if (!CheckKeys(
            root, {"name", "description", "singleWire", "temperature", "seed", "faults", "sensors"},
            QStringLiteral("scenario"), error))
        return false;
    Scenario s;
    s.name = root.value("name").toString();
    s.description = root.value("description").toString();
    // toBool(false): a non-boolean singleWire counts as false, not as an error.
    s.singleWire = root.value("singleWire").toBool(false);
    std::optional<double> airC;
    if (!TemperatureIn(root, QStringLiteral("scenario"), &airC, error) ||
        !WholeIn(root, QStringLiteral("seed"), 0u, 0xffffffffu, &s.seed, QStringLiteral("scenario"),
                 error))
        return false;
    // Without a scenario temperature the Scenario default of 20 degrees C is kept.
    s.temperatureC = airC.value_or(s.temperatureC);
    if (!ParseFaults(root.value("faults"), &s.faults, QStringLiteral("scenario"), error))
        return false;
    if (!root.value("sensors").isArray()) {
        *error = QStringLiteral("scenario: \"sensors\" must be a list");
        return false;
    }
    const QJsonArray list = root.value("sensors").toArray();
    QSet<int> ids;
    // Each sensor is parsed into a fresh SensorEntry so values never carry over from the previous
    // one; duplicate ID tags are caught after parsing.
    for (int i = 0; i < list.size(); ++i) {
        if (!list[i].isObject()) {
            *error = QStringLiteral("sensor %1: must be an object").arg(i + 1);
            return false;
        }
        SensorEntry entry;
        if (!ParseSensor(list[i].toObject(), i, &entry, error))
            return false;
        if (ids.contains(entry.id)) {
            *error = QStringLiteral("ID tag %1 is used twice").arg(entry.id);
            return false;
        }
        ids.insert(entry.id);
        s.sensors.push_back(entry);
    }
    *out = s;
    return true;
}

bool LoadScenario(const QString& nameOrPath, Scenario* out, QString* error) {
    // A built-in name is chosen over a file of the same name.
    const QByteArray builtIn = BuiltIn(nameOrPath);
    if (!builtIn.isEmpty())
        return ParseScenarioJson(builtIn, out, error);
    QFile file(nameOrPath);
    if (!file.exists()) {
        *error = QStringLiteral("unknown scenario \"%1\": not a built-in one (%2) and no such file")
                     .arg(nameOrPath, BuiltInScenarioNames().join(QStringLiteral(", ")));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("cannot read scenario file %1: %2").arg(nameOrPath, file.errorString());
        return false;
    }
    // Errors from a file are prefixed with its path; errors in built-in texts are not.
    if (!ParseScenarioJson(file.readAll(), out, error)) {
        *error = nameOrPath + QStringLiteral(": ") + *error;
        return false;
    }
    // A file scenario without a "name" takes its path as its name.
    if (out->name.isEmpty())
        out->name = nameOrPath;
    return true;
}

// The factory image comes first and the scenario's eeprom bytes are written over it, so those
// bytes override factory values.
std::unique_ptr<SimSensor> BuildSensor(const SensorEntry& entry, double airC) {
    auto s = std::make_unique<SimSensor>(entry.id, entry.kind, entry.code, entry.firmware);
    FactoryIdentity who;
    who.code = entry.code;
    who.firmware = entry.firmware;
    // Plus defaults to on from firmware 60: firmware 52 gives false, 65 gives true.
    who.plus = entry.plus.value_or(entry.firmware >= 60);
    who.partNumber = entry.partNumber;
    // A zero serial becomes 24000 plus the ID tag, e.g. 24005 for ID 5, so sensors on one bus
    // differ.
    who.serial = entry.serial ? entry.serial : 24000 + uint32_t(entry.id);
    who.idTag = entry.id;
    FactoryEeprom(who, &s->eeprom);
    for (const auto& [address, value] : entry.eeprom)
        s->eeprom[size_t(address)] = uint8_t(value);
    s->targetPresent = entry.target;
    s->distanceIn = entry.distanceIn;
    s->strengthPct = entry.strength;
    s->airC = entry.temperatureC.value_or(airC);
    s->rangeNoise = entry.rangeNoise;
    if (entry.gainError)
        s->gainError = *entry.gainError;
    s->faults = entry.faults;
    return s;
}

// singleWire is ORed so a single-wire setting already in the state survives a scenario that leaves
// it off.
void ApplyScenario(const Scenario& scenario, BusState* state) {
    BusState& st = *state;
    st.scenarioName = scenario.name;
    st.singleWire = st.singleWire || scenario.singleWire;
    st.airC = scenario.temperatureC;
    st.busFaults = scenario.faults;
    // Reseeded before the sensors measure, so the same scenario and seed give the same first
    // measurements.
    st.rng.seed(scenario.seed);
    st.sensors.clear();
    for (const SensorEntry& entry : scenario.sensors) {
        st.sensors.push_back(BuildSensor(entry, scenario.temperatureC));
        st.sensors.back()->Measure(st.rng);
    }
}

} // namespace kestasim
