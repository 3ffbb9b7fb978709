/*
 * Compares backed-up sensor snapshots with snapshots read from the bus and turns the result into
 * CSV rows. CompareSnapshots pairs each backup snapshot with at most one current snapshot. It then
 * byte-compares every parameter that the backup's model and firmware name, looking each one up in
 * a parameter catalogue that is built once and shared by every lookup here. Values come from a
 * formatter the caller supplies, StoredValueText by default.
 */
#include "fleet/BackupCompare.h"

#include "params/ParameterCatalogue.h"
#include "params/ParameterNameLists.h"

namespace {
const Settings& Catalogue() {
    // Built on first use and kept for the program's life; a function-local static is initialised
    // once, so every caller shares it.
    static const Settings catalogue = [] {
        Settings s;
        BuildParameterCatalogue(s);
        return s;
    }();
    return catalogue;
}

const Setting* Find(const QString& name) {
    // Linear, case-insensitive search that returns the first setting whose firmware name matches,
    // or null.
    for (const Setting& s : Catalogue())
        if (s.FirmwareName().compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QStringList NamesFor(const SensorSnapshot& snap) {
    QStringList names;
    GetParameterNamesForModel(names, snap.sensorCode, snap.fwVersion);
    // A model and firmware with no name list fall back to every parameter in the catalogue, so no
    // known address goes unchecked.
    if (names.isEmpty())
        for (const Setting& s : Catalogue())
            names << s.FirmwareName();
    return names;
}

QString Csv(QString field) {
    // Quotes only fields holding a comma, double quote or newline, doubling inner quotes: a"b,c
    // becomes "a""b,c".
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
        field.contains(QLatin1Char('\n'))) {
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}
} // namespace

bool ComparisonReport::AllEqual() const {
    // An empty report counts as all equal.
    for (const SensorComparison& c : sensors)
        if (c.kind != SensorComparison::Kind::Same)
            return false;
    return true;
}

QString StoredValueText(const SensorSnapshot& snapshot, const QString& firmwareName) {
    QString text = GetParameterValueFromImage(Catalogue(), firmwareName, snapshot.image).toString();
    // The description is shown with embedded NUL characters removed, outer whitespace trimmed and
    // double quotes around it.
    if (firmwareName.compare(QLatin1String("UserDescrip"), Qt::CaseInsensitive) == 0)
        text = QLatin1Char('"') + text.remove(QChar(0)).trimmed() + QLatin1Char('"');
    return text;
}

QList<SensorSnapshot> SnapshotsOf(const BackupFolder& folder) {
    QList<SensorSnapshot> out;
    for (const BackedUpSensor& s : folder.sensors)
        out << s.snapshot;
    return out;
}

namespace {
QList<ParameterDifference> Differences(const SensorSnapshot& a, const SensorSnapshot& b,
                                       const ValueFormatter& format) {
    QList<ParameterDifference> out;
    // Walks the first snapshot's name list only, so a parameter known just to the second
    // snapshot's model is not compared.
    for (const QString& name : NamesFor(a)) {
        const Setting* s = Find(name);
        if (!s)
            continue; // a name list may spell a parameter the catalogue does not have
        bool same = true;
        // Compares byte by byte across the parameter's span: a setting at address 10 with two
        // bytes compares bytes 10 and 11. Addresses at or beyond the first image's size are
        // skipped.
        for (int i = 0; i < static_cast<int>(s->ByteCount()); ++i) {
            const auto at = static_cast<size_t>(s->Address() + i);
            if (at < a.image.size() && a.image[at] != b.image[at])
                same = false;
        }
        if (!same)
            out << ParameterDifference{s->FirmwareName(), s->Address(),
                                       format(a, s->FirmwareName()), format(b, s->FirmwareName())};
    }
    return out;
}
} // namespace

ComparisonReport CompareSnapshots(const QList<SensorSnapshot>& backup,
                                  const QList<SensorSnapshot>& current,
                                  const ValueFormatter& format) {
    ComparisonReport report;
    // Marks current snapshots already paired, so no bus sensor serves two backup rows; backup rows
    // are handled in order and earlier ones win.
    QList<bool> used(current.size(), false);
    QList<int64_t> serials;
    for (const SensorSnapshot& c : current)
        serials << c.SerialNumber();
    for (const SensorSnapshot& b : backup) {
        SensorComparison row;
        row.backupIdTag = b.idTag;
        row.serialNumber = b.SerialNumber();
        row.model = b.Record().UserModelName;
        qsizetype match = -1;
        // Serial number first. The ID-tag loop below runs only when no unpaired serial match
        // exists, so a sensor that changed its tag is still followed.
        for (qsizetype i = 0; i < current.size() && match < 0; ++i)
            if (!used[i] && serials[i] == row.serialNumber)
                match = i;
        row.matchedBySerial = match >= 0;
        for (qsizetype i = 0; i < current.size() && match < 0; ++i)
            if (!used[i] && current[i].idTag == b.idTag)
                match = i;
        if (match < 0) {
            row.kind = SensorComparison::Kind::MissingFromBus;
            report.sensors << row;
            continue;
        }
        used[match] = true;
        const SensorSnapshot& c = current[match];
        row.busIdTag = c.idTag;
        // Can be true only for an ID-tag match, since a serial match has equal serials.
        row.serialDiffers = serials[match] != row.serialNumber;
        // A change of sensor code or firmware becomes a pseudo-parameter named Model, with address
        // -1, listed before any byte differences.
        if (c.sensorCode != b.sensorCode || c.fwVersion != b.fwVersion)
            row.differences << ParameterDifference{
                QStringLiteral("Model"), -1,
                QStringLiteral("%1, firmware %2").arg(row.model).arg(b.fwVersion),
                QStringLiteral("%1, firmware %2").arg(c.Record().UserModelName).arg(c.fwVersion)};
        row.differences += Differences(b, c, format);
        row.kind = row.differences.isEmpty() ? SensorComparison::Kind::Same
                                             : SensorComparison::Kind::Differs;
        report.sensors << row;
    }
    // Unpaired current snapshots follow all backup rows, in bus order, with backupIdTag left 0.
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (used[i])
            continue;
        SensorComparison row;
        row.kind = SensorComparison::Kind::NotInBackup;
        row.busIdTag = current[i].idTag;
        row.serialNumber = serials[i];
        row.model = current[i].Record().UserModelName;
        report.sensors << row;
    }
    return report;
}

QString KindText(SensorComparison::Kind kind) {
    switch (kind) {
    case SensorComparison::Kind::Same:
        return QStringLiteral("same");
    case SensorComparison::Kind::Differs:
        return QStringLiteral("differs");
    case SensorComparison::Kind::MissingFromBus:
        return QStringLiteral("missing from the bus");
    case SensorComparison::Kind::NotInBackup:
        return QStringLiteral("not in the backup");
    }
    return {};
}

QStringList ComparisonCsv(const ComparisonReport& report) {
    QStringList rows{QStringLiteral("Backup ID,Bus ID,Serial,Model,Status,Parameter,In backup,On "
                                    "sensor")};
    for (const SensorComparison& c : report.sensors) {
        // ID tag 0 prints as an empty field, so a row missing from the bus has no bus ID and a row
        // not in the backup has no backup ID.
        const QString head = QStringLiteral("%1,%2,%3,%4,%5")
                                 .arg(c.backupIdTag ? QString::number(c.backupIdTag) : QString())
                                 .arg(c.busIdTag ? QString::number(c.busIdTag) : QString())
                                 .arg(c.serialNumber)
                                 .arg(Csv(c.model), Csv(KindText(c.kind)));
        // A row without differences gets three empty fields to fill the eight-column header.
        // Otherwise the five leading fields repeat on one row per difference, and the Model
        // values, which contain a comma, come out quoted.
        if (c.differences.isEmpty())
            rows << head + QStringLiteral(",,,");
        for (const ParameterDifference& d : c.differences)
            rows << head + QLatin1Char(',') + Csv(d.name) + QLatin1Char(',') + Csv(d.inBackup) +
                        QLatin1Char(',') + Csv(d.onSensor);
    }
    return rows;
}
