/*
 * Builds one table, once and on first use, that turns every known spelling of a parameter into the
 * catalogue's firmware name. It also keeps, for each firmware name in catalogue order, the other
 * spellings that led to it. Spellings come from the catalogue's user-friendly names, the
 * image-file property names, file names and aliases, and the EEPROM dump names, all compared
 * through Key. Firmware names are claimed first; every other name is then matched to a row by
 * user-friendly name, or failing that by address and byte width. The three public functions only
 * read this table.
 */
#include "ParameterNames.h"

#include "ParameterAccess.h"

#include "core/EepromDump.h"
#include "params/EepromImageFile.h"
#include "params/ParameterCatalogue.h"

#include <QHash>
#include <QList>

namespace {
// Folds a name for comparison: "Linear Mode" and "linearmode" both give "linearmode".
QString Key(QString name) {
    name.remove(QLatin1Char(' '));
    return name.toLower();
}

struct Table {
    QHash<QString, QString> firmwareNameOf; // by Key()
    QList<std::pair<QString, QStringList>> namesInOrder;
};

const Table& Names() {
    // A function-local static, so the catalogue is built and scanned once however often the names
    // are asked for.
    static const Table table = [] {
        Settings catalogue;
        BuildParameterCatalogue(catalogue);
        Table t;
        QHash<QString, QStringList> others;
        for (const Setting& s : catalogue) {
            // Firmware names go in first, so add() skips any later name with the same key and
            // cannot point it elsewhere.
            t.firmwareNameOf.insert(Key(s.FirmwareName()), s.FirmwareName());
            t.namesInOrder.append({s.FirmwareName(), {}});
        }
        // Where several rows share a name or the same bytes (older and newer meanings), the
        // one the window edits is the one users mean.
        const auto preferred = [&](const auto& matches) -> const Setting* {
            // The first matching row the window edits wins at once; otherwise a single match is
            // used, and zero or two or more unedited matches give nullptr, so an ambiguous name is
            // dropped.
            const Setting* first = nullptr;
            int count = 0;
            for (const Setting& s : catalogue) {
                if (!matches(s))
                    continue;
                if (ParameterAccessTable::Find(s.FirmwareName()))
                    return &s;
                first = first ? first : &s;
                ++count;
            }
            return count == 1 ? first : nullptr;
        };
        const auto add = [&](const QString& name, int address, int width) {
            const QString key = Key(name);
            // The first table to claim a key keeps it, so a name repeated across tables is mapped
            // and listed once.
            if (name.isEmpty() || t.firmwareNameOf.contains(key))
                return;
            const Setting* s =
                preferred([&](const Setting& c) { return Key(c.NameUserFriendly()) == key; });
            if (!s)
                s = preferred([&](const Setting& c) {
                    return c.Address() == address && static_cast<int>(c.ByteCount()) == width;
                });
            if (!s)
                return;
            t.firmwareNameOf.insert(key, s->FirmwareName());
            others[s->FirmwareName()] << name;
        };
        for (const Setting& s : catalogue)
            add(s.NameUserFriendly(), s.Address(), static_cast<int>(s.ByteCount()));
        for (const ImageParameter& p : ImageParameters()) {
            add(QLatin1String(p.property), p.address, p.width);
            add(QLatin1String(p.fileName), p.address, p.width);
            if (p.alias)
                add(QLatin1String(p.alias), p.address, p.width);
        }
        for (const EepromDumpName& d : EepromDumpNames())
            add(d.name, d.address, d.width);
        for (auto& row : t.namesInOrder)
            row.second = others.value(row.first);
        return t;
    }();
    return table;
}
} // namespace

QString ParameterNames::FirmwareName(const QString& name) {
    // value() yields an empty text for an unknown key.
    return Names().firmwareNameOf.value(Key(name));
}

QStringList ParameterNames::OtherNames(const QString& firmwareName) {
    for (const auto& row : Names().namesInOrder)
        if (row.first == firmwareName)
            return row.second;
    return {};
}

QStringList ParameterNames::HelpLines() {
    QStringList lines;
    for (const auto& row : Names().namesInOrder)
        lines << (row.second.isEmpty()
                      ? row.first
                      : row.first + QStringLiteral("  (also ") +
                            row.second.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return lines;
}
