/*
 * Turns a settings file into (address, value) pairs without touching any window.
 * RecallSettingsFile first refuses oversized, UTF-16 or binary files, then reads the lines and
 * picks a layout. Any format line or bracketed address label sends the file to
 * RecallSettingsFormat1, which rereads it and keeps the recallable addressed lines after the model
 * line. Otherwise the lines after the header become a positional value list for RecallLegacy,
 * which maps positions through kLegacyFields. Both readers check the file's model against the
 * on-line model before returning settings, and report failures as a SettingsRecall with error set.
 */
#include "params/SettingsFileReader.h"

#include "base/TextFile.h"
#include "params/ModelCompatibility.h"
#include "params/ParameterTable.h"
#include "params/SettingsFileWriter.h"
#include "sensor/RoutineLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>

// The pseudo-addresses are the table's.
static_assert(SettingsAddress::kNoEchoDigOut == ParameterTable::BitAt("SwitchModeNoEchoOutput"));
static_assert(SettingsAddress::kFarDigOut == ParameterTable::BitAt(">FarSetpoint"));
static_assert(SettingsAddress::kMidZone == ParameterTable::BitAt("MidZone"));
static_assert(SettingsAddress::kCloseDigOut == ParameterTable::BitAt("<CloseSetpoint"));
static_assert(SettingsAddress::kManualBlanking == ParameterTable::BitAt("ManualBlanking"));
// UserDescription is an ordinary table row, so it is checked with At rather than BitAt; its
// address also decides which values GetSettingValue keeps as text.
static_assert(SettingsAddress::kUserDescription == ParameterTable::At("UserDescription"));

namespace {
// Files were typed and edited by hand as often as written by the program; values may carry
// blanks on either side, nothing else is forgiven.
QString TrimBlanks(const QString& s) {
    // Strips only the space character from each end, so "  42 " gives "42".
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && s.at(last - 1) == QLatin1Char(' '))
        --last;
    return s.mid(first, last - first);
}

std::optional<int32_t> ReadInt32(const QString& text) {
    bool ok = false;
    // Base 10 only, so "0x10" and "1.5" give nullopt rather than 0; a number outside the 32-bit
    // range also fails.
    const int32_t v = TrimBlanks(text).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

// The text after the first "=", blank-trimmed; empty when the line has no "=".
QString AfterEquals(const QString& line) {
    // Only the first "=" splits the line, so "a = b = c" gives "b = c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : TrimBlanks(line.mid(eq + 1));
}

SettingsRecall Failed(SettingsFileFormat format, const QString& title, const QString& text) {
    SettingsRecall r;
    r.format = format;
    r.error = SettingsFileMessage{title, text};
    return r;
}

SettingsRecall Unreadable(const QString& path) {
    return Failed(SettingsFileFormat::Unreadable, QStringLiteral("File Problem"),
                  QStringLiteral("Recalled file could not be read: ") + path);
}

const QString kIncompatibleTitle = QStringLiteral("Incompatible File");

// "SettingsFormat = 1", whatever blanks surround its parts.
bool IsFormatLine(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq > 0 requires something before the "=". trimmed() removes any whitespace here, unlike
    // TrimBlanks, so " SettingsFormat = 1 " matches.
    return eq > 0 && line.left(eq).trimmed() == QLatin1String("SettingsFormat") &&
           line.mid(eq + 1).trimmed() == QLatin1String("1");
}

// "Hysteresis [90] = 5", "LinearModeRange2 [75:76] = 2400", "MidZone [88.2:88.3] = 2".
bool HasAddressLabel(const QString& line) {
    // Static, so the pattern is compiled once. Before the bracket the label may hold anything
    // except "=" and "[". Inside the bracket is one address or a range, each with an optional
    // one-digit bit suffix, and only whitespace may stand between "]" and "=". A positional line
    // such as "Range 1 = 300" does not match.
    static const QRegularExpression label(
        QStringLiteral(R"(^[^=\[]*\[\d+(\.\d)?(:\d+(\.\d)?)?\]\s*=)"));
    return label.match(line).hasMatch();
}

// Settings files are a few kilobytes of 8-bit text. Anything else is refused before it is read,
// with the reason, rather than read as a file of some other model.
std::optional<SettingsRecall> RefuseNonTextFile(const QString& path) {
    // The size is read before the file is opened, so a file over one mebibyte is refused without
    // reading any content.
    constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
    const auto problem = [](const QString& text) {
        return Failed(SettingsFileFormat::Unreadable, QStringLiteral("File Problem"), text);
    };
    QFile f(path);
    if (f.size() > kMaxSettingsFileBytes)
        return problem(QStringLiteral("The file is too large to be a settings file (%1 bytes; "
                                      "settings files have a few kilobytes): %2")
                           .arg(f.size())
                           .arg(path));
    // Returning nullopt passes the file on, and the read in RecallSettingsFile then reports it as
    // unreadable.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt; // the reader says it cannot be read
    const QByteArray bytes = f.readAll();
    // The byte-order marks are tested before the zero-byte test, because UTF-16 text of plain
    // characters also contains zero bytes and would otherwise get the vaguer message.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return problem(QStringLiteral("The file is UTF-16 text; settings files are plain 8-bit "
                                      "text. Save it again as plain text: ") +
                       path);
    if (bytes.contains('\0'))
        return problem(QStringLiteral("The file is not a text file: ") + path);
    return std::nullopt;
}

// --- Positional files -------------------------------------------------------------------------

// Position (1-based, counted after the header) -> address. Positions 1 to 4 carry identity.
struct LegacyField {
    // position is 1-based among the values after the header, so its text is values.at(position -
    // 1).
    int position;
    int address;
};
constexpr int kLegacyModelPosition = 3;
constexpr int kLegacyOutputModePosition = 5;
using ParameterTable::At;
// Ordered by position, which lets the reading loop stop at the first position beyond the value
// list.
constexpr std::array<LegacyField, 19> kLegacyFields{{
    {5, At("SwitchMode")},
    {6, At("Range1")},
    {7, At("Range2")},
    {8, At("mV_or_uA1")},
    {9, At("mV_or_uA2")},
    {10, At("LostEchomV_or_uA")},
    {11, At("CloseSetpointDist")},
    {12, At("FarSetpointDist")},
    {13, At("UserSpecMaxRange")},
    {14, At("Hysteresis")},
    {15, At("PingInterval")},
    {16, At("BoxcarAvg")},
    {17, At("AverageLen")},
    {18, At("NoEchoTimeout")},
    {19, At("SoftwareTriggerMode")},
    {20, At("ManualTemperatureCompensation")},
    {21, At("ManualTemperature")},
    {22, At("UserDescription")},
    {23, At("SelfHeatAdjDisabled")},
}};
// What a line without a value stores; it also ends the reading.
const QString kStopMarker = QString(QChar(7));

// Those files wrote booleans as truth texts.
std::optional<int32_t> LegacyNumber(const QString& text) {
    // Case-insensitive, so "TRUE" and "true" both give 1; any other text must be a base-10
    // integer.
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return 1;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return 0;
    return ReadInt32(text);
}

SettingsRecall RecallLegacy(const QStringList& values, const QString& onlineModel) {
    // Fewer than three values, or a stop marker at position 3, means the file names no model. For
    // example, a header, two "=" lines and then a line without "=" give [v1, v2, marker].
    if (values.size() < kLegacyModelPosition || values.at(kLegacyModelPosition - 1) == kStopMarker)
        return Failed(SettingsFileFormat::Unreadable, QStringLiteral("File Problem"),
                      QStringLiteral("The file is not a settings file: it does not name a sensor "
                                     "model. Nothing was recalled."));
    SettingsRecall r;
    r.format = SettingsFileFormat::Legacy;
    const QString stored =
        values.size() >= kLegacyModelPosition ? values.at(kLegacyModelPosition - 1) : QString();
    r.fileModel = LegacyModelName(stored);
    if (!IsModelCompatible(r.fileModel, onlineModel)) {
        r.error = SettingsFileMessage{
            kIncompatibleTitle,
            QStringLiteral("The selected file's model is not compatible with the on-line unit. ") +
                QStringLiteral("A like-model file must be recalled.")};
        return r;
    }
    // Stops quietly at the end of the values or at the stop marker and keeps what was read so far;
    // values ending at position 14 recall positions 5 to 14.
    for (const LegacyField& f : kLegacyFields) {
        if (f.position > values.size())
            break;
        const QString& text = values.at(f.position - 1);
        if (text == kStopMarker)
            break;
        RecalledSetting s;
        s.address = f.address;
        // The description is taken verbatim, an empty one included, and is never parsed.
        if (f.address == SettingsAddress::kUserDescription) {
            s.value.isText = true;
            s.value.text = text;
        } else {
            // Positions carry no names: one value that is not a number means the file is not
            // what its positions say, and every value after it could be shifted.
            const std::optional<int32_t> n = LegacyNumber(text);
            if (!n)
                return Failed(SettingsFileFormat::Legacy, QStringLiteral("File Problem"),
                              QStringLiteral("The file cannot be read as a settings file: value "
                                             "%1 (\"%2\") is not a number. Nothing was recalled.")
                                  .arg(f.position)
                                  .arg(text));
            // For output mode any nonzero value becomes 1, so "True", "1" and "7" all give 1; only
            // 0 or "False" give 0.
            s.value.number = (f.position == kLegacyOutputModePosition) ? (*n != 0 ? 1 : 0) : *n;
        }
        r.settings << s;
    }
    return r;
}
} // namespace

// Uses the first "[", "]" and ":" in the line. "[ 90 ]" gives 90, because ReadInt32 trims blanks.
int GetSettingAddress(const QString& line) {
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (open < 0 || close < 0 || close < open)
        return -1;
    const QString inner = line.mid(open + 1, close - open - 1);
    // The exact bit texts of byte 88 are matched before any number parsing and map to the
    // pseudo-addresses; "[88.2:88.3]" gives 259.
    if (inner == QLatin1String("88.0"))
        return SettingsAddress::kNoEchoDigOut;
    if (inner == QLatin1String("88.1"))
        return SettingsAddress::kFarDigOut;
    if (inner == QLatin1String("88.2:88.3"))
        return SettingsAddress::kMidZone;
    if (inner == QLatin1String("88.4"))
        return SettingsAddress::kCloseDigOut;
    // A range "[75:76]" is named by its first address.
    const QString number = (colon > open) ? line.mid(open + 1, colon - open - 1) : inner;
    // A bracket without a plain integer, such as "[88.5]", gives -1.
    return ReadInt32(number).value_or(-1);
}

SettingValue GetSettingValue(const QString& line) {
    SettingValue v;
    // The address alone decides text or number, and the text keeps any "=" after the first one.
    v.isText = GetSettingAddress(line) == SettingsAddress::kUserDescription;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Without "=", the defaults stay in place and Missing() reports them.
    if (eq < 0)
        return v;
    // An unparseable number leaves -1000, so the line is skipped as missing; a value of exactly
    // -1000 in the file is skipped the same way.
    const QString rest = TrimBlanks(line.mid(eq + 1));
    if (v.isText)
        v.text = rest;
    else if (const std::optional<int32_t> n = ReadInt32(rest))
        v.number = *n;
    return v;
}

// Accepts any address FindRecalled knows and any address listed in kBitRows.
bool IsRecallableAddress(int a) {
    if (ParameterTable::FindRecalled(a) != nullptr)
        return true;
    return std::any_of(ParameterTable::kBitRows.begin(), ParameterTable::kBitRows.end(),
                       [a](const ParameterTable::BitRow& b) { return b.address == a; });
}

SettingsRecall RecallSettingsFormat1(const QString& path, const QString& onlineModel) {
    RoutineLog log("OndoModule.RecallSettingsFormat1");
    bool ok = false;
    // Reads the file on its own, independent of the lines RecallSettingsFile already holds.
    const QStringList lines = TextFile::ReadLines(path, &ok);
    if (!ok)
        return Unreadable(path);

    // The model line is the first line that starts with "Model" (case-sensitive, no leading
    // blanks); only the lines after it are searched for settings.
    const auto modelLine = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QLatin1String("Model"));
    });
    if (modelLine == lines.end())
        return Failed(SettingsFileFormat::Format1, QStringLiteral("File Problem"),
                      QStringLiteral("Recalled file was not a proper settings file. Sensor model "
                                     "was not found.") +
                          QStringLiteral(" Recalling of settings will be terminated."));

    SettingsRecall r;
    r.format = SettingsFileFormat::Format1;
    // Everything after the first "=", with the spaces around it removed.
    r.fileModel = AfterEquals(*modelLine);
    if (!IsModelCompatible(r.fileModel, onlineModel)) {
        r.error = SettingsFileMessage{
            kIncompatibleTitle,
            QStringLiteral("The selected file's model is not compatible with the on-line unit; ") +
                QStringLiteral("a like-model file must be recalled.")};
        return r;
    }
    // Each line is judged alone: no bracket, no usable address, an address the window does not
    // take, or an unreadable value skips only that line. The results keep file order, and a
    // repeated address appears twice.
    for (auto it = modelLine + 1; it != lines.end(); ++it) {
        if (!it->contains(QLatin1Char('[')))
            continue;
        const int address = GetSettingAddress(*it);
        if (address == -1 || !IsRecallableAddress(address))
            continue;
        const SettingValue value = GetSettingValue(*it);
        if (value.Missing())
            continue;
        r.settings << RecalledSetting{address, value};
    }
    return r;
}

SettingsRecall RecallSettingsFile(const QString& path, const QString& onlineModel) {
    // Refusal comes first, so a large or binary file is never split into lines.
    if (const std::optional<SettingsRecall> refused = RefuseNonTextFile(path))
        return *refused;
    bool ok = false;
    const QStringList lines = TextFile::ReadLines(path, &ok);
    // An empty file counts as unreadable, just like one that fails to open.
    if (!ok || lines.isEmpty())
        return Unreadable(path);

    // A file that has the format line anywhere (a file that lost its header has it first), or
    // whose labels carry EEPROM addresses, is of the current layout: read positionally it would
    // put every value into the wrong field.
    if (std::any_of(lines.begin(), lines.end(), IsFormatLine) ||
        std::any_of(lines.begin(), lines.end(), HasAddressLabel))
        return RecallSettingsFormat1(path, onlineModel);

    // The first line is the header.
    QStringList values;
    // Starts at index 1 to skip the header. The first line without "=" (a blank one, for example)
    // adds the stop marker and ends the list.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!line.contains(QLatin1Char('='))) {
            values << kStopMarker;
            break;
        }
        values << AfterEquals(line);
    }
    // A list that ends early still goes to RecallLegacy, which keeps whatever fields precede the
    // marker.
    return RecallLegacy(values, onlineModel);
}
