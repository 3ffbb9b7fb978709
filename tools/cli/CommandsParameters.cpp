// read, write and dump.
#include "CliCommands.h"
#include "CliProgramming.h"
#include "CliSession.h"
#include "ParameterAccess.h"
#include "ParameterNames.h"

#include "core/ModelControls.h"
#include "core/RecalledParameters.h"
#include "core/SensorProgrammer.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterNameLists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>

namespace {
using Image = std::array<uint8_t, 256>;

// Prints the object as one compact line.
void PrintJson(const QJsonObject& o) {
    Console::Out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// Builds the parameter catalogue once, on first use. C++ makes this static initialisation
// thread-safe, and the reference it returns stays valid for the whole run.
const Settings& Catalogue() {
    static const Settings catalogue = [] {
        Settings s;
        BuildParameterCatalogue(s);
        return s;
    }();
    return catalogue;
}

// By any name the program shows for the parameter (see ParameterNames).
const Setting* FindSetting(const QString& name) {
    // Any alias is first mapped to the firmware name, then the catalogue is searched in order. The
    // pointer returned points into the static catalogue, or is null when nothing matches.
    const QString firmwareName = ParameterNames::FirmwareName(name);
    for (const Setting& s : Catalogue())
        if (s.FirmwareName() == firmwareName)
            return &s;
    return nullptr;
}

// Reads the whole 256-byte EEPROM in one guarded call. Read and Dump take every value from this
// single image.
Image ReadImage(CliSession& session, Sensor& s) {
    return session.Guard([&s] { return s.EEPROM256(true); });
}

// The window's edit values as a sensor holding `image` fills them.
EditedParameters FromImage(const Image& image, const EntryContext& context) {
    // Gathers a setting per access-table entry from the image and applies them all through
    // RecalledParameters::Apply, with the record and temperature unit. DigOut is the exception: it
    // goes straight into digOuts.
    EditedParameters v;
    QList<RecalledSetting> settings;
    for (const ParameterAccess& p : ParameterAccessTable::All()) {
        const QVariant value = GetParameterValueFromImage(Catalogue(), p.name, image);
        if (p.name == QLatin1String("DigOut")) {
            v.digOuts = value.toInt();
            continue;
        }
        SettingValue setting;
        if (p.kind == EntryKind::Description && p.shape == ParameterAccess::Shape::Entry) {
            setting.isText = true;
            // The sensor pads its 32 characters; the window shows the text without the padding.
            QString text = value.toString();
            // Trailing spaces and NUL characters are stripped, so "Tank 1" followed by 26 padding
            // characters becomes "Tank 1".
            while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QChar(0)))
                text.chop(1);
            setting.text = text;
        } else {
            // Non-text values are narrowed to 32 bits to fit SettingValue::number.
            setting.number = static_cast<int32_t>(value.toLongLong());
        }
        settings << RecalledSetting{p.address, setting};
    }
    RecalledParameters::Apply(v, settings, context.record, context.fahrenheit);
    return v;
}

// Names given on the command line are all checked before any is read, and returned as typed. With
// no names, the model's list for this sensor code and firmware is used, or the whole catalogue
// when that list is empty.
QStringList NamesToRead(const Arguments& args, Sensor& s) {
    if (!args.words.isEmpty()) {
        for (const QString& name : args.words)
            if (!FindSetting(name))
                throw CliFailure{kExitUsage,
                                 QStringLiteral("Unknown parameter \"%1\" (kesta-cli read --help "
                                                "lists every name)")
                                     .arg(name)};
        return args.words;
    }
    QStringList names;
    GetParameterNamesForModel(names, s.SensorCode(), s.FWVersion());
    if (names.isEmpty())
        for (const Setting& setting : Catalogue())
            names << setting.FirmwareName();
    return names;
}
} // namespace

int CliCommands::Read(const Arguments& args) {
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    // The record sets the context's units and decides which access entries apply below. Like
    // NamesToRead, which asks the sensor for its code and firmware, it runs inside the session
    // guard.
    const SensorDependentValues record = session.Guard([&s] { return CliSession::RecordOf(s); });
    const QStringList names = session.Guard([&] { return NamesToRead(args, s); });
    const EntryContext context = session.Context(record);
    const Image image = ReadImage(session, s);
    const EditedParameters shown = FromImage(image, context);
    const bool json = args.Flag(QStringLiteral("json"));
    QJsonArray rows;
    for (const QString& name : names) {
        const Setting* setting = FindSetting(name);
        if (!setting)
            continue; // a name list may spell a parameter the catalogue does not have
        const QVariant raw =
            GetParameterValueFromImage(Catalogue(), setting->FirmwareName(), image);
        const ParameterAccess* access = ParameterAccessTable::Find(setting->FirmwareName());
        QString value = raw.toString();
        QString unit;
        // Without an access entry that applies to this record, the value stays the raw stored
        // value's text and has no unit.
        if (access && ParameterAccessTable::Has(*access, record)) {
            value = ParameterAccessTable::Text(*access, shown, context);
            unit = ParameterAccessTable::Unit(*access, context);
        }
        if (json) {
            QJsonObject row{{QStringLiteral("name"), setting->FirmwareName()},
                            {QStringLiteral("address"), setting->Address()},
                            {QStringLiteral("bytes"), static_cast<int>(setting->ByteCount())},
                            {QStringLiteral("value"), value}};
            // Eight-byte values do not fit a JSON number exactly: they go as text.
            const bool text =
                raw.typeId() == QMetaType::QString || raw.typeId() == QMetaType::ULongLong;
            // Every other raw value is written as a JSON number.
            row.insert(QStringLiteral("raw"),
                       text ? QJsonValue(raw.toString()) : QJsonValue(raw.toDouble()));
            if (!unit.isEmpty())
                row.insert(QStringLiteral("unit"), unit);
            rows.append(row);
        } else {
            Console::Out(
                ParameterTextLine(setting->FirmwareName(), setting->Address(), setting->ByteCount(),
                                  unit.isEmpty() ? value : value + QLatin1Char(' ') + unit));
        }
    }
    // The JSON form is one object printed after all rows are built, holding the sensor's tag and
    // the rows.
    if (json)
        PrintJson({{QStringLiteral("id"), s.IDTag()}, {QStringLiteral("parameters"), rows}});
    return kExitOk;
}

// Every NAME=VALUE is parsed and checked against the table before the port opens, so a typo sends
// nothing to the sensor.
int CliCommands::Write(const Arguments& args) {
    if (args.words.isEmpty())
        throw CliFailure{kExitUsage, QStringLiteral("write needs NAME=VALUE (see kesta-cli write "
                                                    "--help)")};
    QList<std::pair<const ParameterAccess*, QString>> changes;
    for (const QString& word : args.words) {
        // With no '=' indexOf gives -1, and left(-1) returns the whole word. With a leading '='
        // the name is empty. Both cases have eq <= 0 and are rejected below.
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        const QString name = word.left(eq);
        const ParameterAccess* p =
            eq > 0 ? ParameterAccessTable::Find(ParameterNames::FirmwareName(name)) : nullptr;
        if (eq <= 0)
            throw CliFailure{kExitUsage, QStringLiteral("\"%1\" is not NAME=VALUE").arg(word)};
        // The ID tag is the sensor's address on the bus: changing it is a job of its own, which
        // finds the sensor again under its new tag.
        if (ParameterNames::FirmwareName(name) == QLatin1String("IDTag"))
            throw CliFailure{kExitUsage,
                             QStringLiteral("The ID tag is changed with kesta-cli change-id NEW "
                                            "(it checks the new tag is free and finds the sensor "
                                            "there); write does not change it")};
        // A name the catalogue knows but the access table does not gets a different message from a
        // name that exists nowhere.
        if (!p)
            throw CliFailure{kExitUsage,
                             FindSetting(name)
                                 ? QStringLiteral("%1 is not a setting the window edits").arg(name)
                                 : QStringLiteral("Unknown parameter \"%1\" (kesta-cli write "
                                                  "--help lists every name)")
                                       .arg(name)};
        // The value is everything after the first '=', so "Name=a=b" assigns "a=b".
        changes << std::pair{p, word.mid(eq + 1)};
    }
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    const SensorDependentValues record = session.Guard([&s] { return CliSession::RecordOf(s); });
    const EntryContext context = session.Context(record);
    // held.values is kept unchanged as the before state. The edits go into a copy of it.
    const HeldParameters held = ReadHeldParameters(session, s, record);
    EditedParameters values = held.values;
    QList<const ParameterAccess*> named;
    for (const auto& change : changes) {
        named << change.first;
        const ParameterAccess& p = *change.first;
        // Every change is checked and assigned before anything is programmed. The first
        // unsupported or rejected value stops the command with nothing written.
        if (!ParameterAccessTable::Has(p, record))
            throw CliFailure{kExitUsage, QStringLiteral("%1 is not a setting of this sensor (%2, "
                                                        "firmware %3)")
                                             .arg(p.name, record.Model)
                                             .arg(record.FWVersion)};
        if (const std::optional<QString> problem =
                ParameterAccessTable::Assign(p, change.second, values, context))
            throw CliFailure{kExitUsage, *problem + QStringLiteral("\nNothing was written to the "
                                                                   "sensor")};
    }
    // Gets both the edited and the held values, plus the entries the user named, in command-line
    // order.
    return ProgramAndReport(session, s, held.snapshot, values, held.values, context, named);
}

// --raw takes precedence over --json, and the text table is the default. Output goes to stdout
// unless --out names a file.
int CliCommands::Dump(const Arguments& args) {
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    const Image image = ReadImage(session, s);
    QByteArray bytes;
    if (args.Flag(QStringLiteral("raw"))) {
        // Exactly the 256 image bytes, with no line ending added.
        bytes = QByteArray(reinterpret_cast<const char*>(image.data()), image.size());
    } else if (args.Flag(QStringLiteral("json"))) {
        QJsonArray values;
        for (uint8_t b : image)
            values.append(b);
        bytes = QJsonDocument(QJsonObject{{QStringLiteral("id"), s.IDTag()},
                                          {QStringLiteral("eeprom"), values}})
                    .toJson(QJsonDocument::Compact) +
                '\n';
    } else {
        // The table rows are joined with CRLF and end with one more CRLF.
        bytes = DumpTable(image).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    }
    const std::optional<QString> out = args.Value(QStringLiteral("out"));
    if (!out) {
        // Written through stdio byte for byte and flushed, since the raw form may hold any byte
        // values.
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
        return kExitOk;
    }
    // The file is replaced only once the new one is complete. A file this small waits in the
    // write buffer, and a commit whose own flush fails would still replace the old file: flush
    // first.
    QSaveFile file(*out);
    // If any step fails, commit is not reached. QSaveFile then discards its temporary file and
    // leaves the old one in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
        throw CliFailure{kExitUsage,
                         QStringLiteral("Cannot write %1: %2").arg(*out, file.errorString())};
    // The confirmation goes to stderr.
    Console::Err(QStringLiteral("EEPROM of ID Tag %1 written to %2").arg(s.IDTag()).arg(*out));
    return kExitOk;
}
