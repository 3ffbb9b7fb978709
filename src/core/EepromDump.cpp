#include "core/EepromDump.h"

#include "base/DiagnosticLog.h"
#include "base/TextFile.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterTable.h"
#include "sensor/Sensor.h"

namespace {
// One named location of the dump. Width 4 is combined with FourBytesToLong, 32 is the user
// description (text), anything else little-endian.
struct DumpLabel {
    QString label; // "(Linear)Range2(75-76) " as the line starts
    QString name;  // "Range1"
    int address;
    int width;
};

constexpr int kDescriptionWidth = ParameterTable::Named("UserDescription").width;
// Firmware from this version on uses bytes 8 to 10 as extra capture enable times.
constexpr int32_t kExtraCaptureFirmware = 60;

enum class Section { Head, ExtraCapture, LockoutSp, Rest };

Section SectionOf(const ParameterTable::Row& r) {
    if (r.address < ParameterTable::At("LockoutSpTemp1"))
        return Section::Head;
    if (r.address > ParameterTable::At("LockoutSpTemp3"))
        return Section::Rest;
    return r.firmwareName.starts_with("ExtraCapture") ? Section::ExtraCapture : Section::LockoutSp;
}

// The dumped parameters of one section, in the table's (address) order.
QList<DumpLabel> Labels(Section section) {
    QList<DumpLabel> labels;
    for (const ParameterTable::Row& r : ParameterTable::Rows()) {
        if (r.dumpLabel.empty() || SectionOf(r) != section)
            continue;
        const QString label = TableName(r.dumpLabel);
        const QString span =
            r.width == 1 ? QString::number(r.address)
                         : QStringLiteral("%1-%2").arg(r.address).arg(r.address + r.width - 1);
        QString name = label;
        name.remove(QStringLiteral("(Linear)"));
        labels.append({label + QLatin1Char('(') + span + QStringLiteral(") "), name.trimmed(),
                       r.address, r.width});
    }
    return labels;
}

int Byte(const EepromDumpData& d, int address) {
    return d.bytes[static_cast<size_t>(address)];
}

int Word(const EepromDumpData& d, int address) {
    return Byte(d, address) + 256 * Byte(d, address + 1);
}

// The description as the sensor's own read gives it (one character per byte, trailing blanks
// dropped), except that control characters show as "?": a line break among the bytes would
// otherwise split the dump's line and shift every line after it.
QString DescriptionText(const EepromDumpData& d, int address) {
    QString text;
    for (int i = 0; i < kDescriptionWidth; ++i) {
        const int b = Byte(d, address + i);
        text += (b < 32 || b == 127) ? QChar(u'?') : QChar(static_cast<char16_t>(b));
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return QLatin1Char('"') + text.left(end) + QLatin1Char('"');
}

QString ValueOf(const EepromDumpData& d, const DumpLabel& l) {
    switch (l.width) {
    case 1:
        return QString::number(Byte(d, l.address));
    case 2:
        return QString::number(Word(d, l.address));
    case 4:
        return QString::number(FourBytesToLong(Word(d, l.address), Word(d, l.address + 2)));
    default:
        return DescriptionText(d, l.address);
    }
}
} // namespace

int32_t FourBytesToLong(int32_t lowWord, int32_t highWord) {
    if (highWord >= 32768)
        highWord -= 32768;
    return highWord * 65536 + lowWord;
}

QList<EepromDumpName> EepromDumpNames() {
    QList<EepromDumpName> names;
    for (Section section :
         {Section::Head, Section::ExtraCapture, Section::LockoutSp, Section::Rest})
        for (const DumpLabel& l : Labels(section))
            names.append({l.name, l.address, l.width});
    return names;
}

EepromDumpData ReadEepromDump(Sensor& sensor) {
    LogDiagnostic(QStringLiteral("EepromDump.ReadEepromDump - start"));
    EepromDumpData data;
    data.bytes = sensor.EEPROM256(true);
    data.fwVersion = sensor.FWVersion();
    LogDiagnostic(QStringLiteral("EepromDump.ReadEepromDump - end"));
    return data;
}

QStringList EepromDumpLines(const EepromDumpData& data) {
    QStringList lines{QStringLiteral("FirmwareVariable_(EEPROM Address(es)) Value")};
    std::array<bool, 256> covered{};
    const auto add = [&](Section section) {
        for (const DumpLabel& l : Labels(section)) {
            lines << l.label + ValueOf(data, l);
            for (int a = l.address; a < l.address + l.width; ++a)
                covered[static_cast<size_t>(a)] = true;
        }
    };
    add(Section::Head);
    add(data.fwVersion >= kExtraCaptureFirmware ? Section::ExtraCapture : Section::LockoutSp);
    add(Section::Rest);
    for (int a = 0; a < 256; ++a)
        if (!covered[static_cast<size_t>(a)])
            lines << QStringLiteral("Address_%1 %2").arg(a).arg(Byte(data, a));
    return lines;
}

bool SaveEepromDump(const QString& path, const QStringList& lines, QString* error) {
    QString why;
    if (!TextFile::WriteLines(path, lines, &why)) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("The file could not be written.") : why;
        return false;
    }
    // Only a file that reads back line for line counts as saved.
    bool readable = false;
    const QStringList back = TextFile::ReadLines(path, &readable);
    if (!readable || back != lines) {
        if (error)
            *error = readable ? QStringLiteral("The file does not read back as it was written.")
                              : QStringLiteral("The file cannot be read back.");
        return false;
    }
    return true;
}
