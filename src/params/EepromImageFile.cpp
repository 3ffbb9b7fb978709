/*
 * Turns the lines of an EEPROM image file into an EepromImage, or into a refusal listing every bad
 * line. The Parser takes one line at a time: it strips the comment and the blanks, splits at "=",
 * and sends the entry to one of four paths. These are raw ADDRESS_ bytes, named parameters looked
 * up in kParameters, kept names, or the ignored list. Each path checks its value against the
 * field's range and records the line number. Finish then checks that no two entries write the same
 * EEPROM bytes differently, and hands on the image only when no problem was recorded.
 */
#include "params/EepromImageFile.h"

#include "base/TextFile.h"
#include "params/ParameterTable.h"
#include "sensor/EepromField.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace {
using K = ImageValueKind;
using ParameterTable::kByte;
using ParameterTable::kLong;
// PingInterval's explicit ceiling is kLong, so this fails the build if that ceiling ever stops
// matching what a four-byte EEPROM field holds.
static_assert(kLong == EepromFields::kFourBytes.maximum);
// The character limit for the description comes from the table's byte width for that field, since
// the sensor keeps one byte per character.
constexpr int kDescriptionLength = ParameterTable::Named("UserDescription").width;

// An entry at its parameter's address and width, taking what its field can hold (the sensor
// reads the averaging from the low four bits and the transmit power from bit 0 only; a larger
// value would be stored as something else than the file says).
consteval ImageParameter Field(const char* property, const char* fileName, const char* alias,
                               ImageValueKind kind) {
    // Address, width and range come from the parameter table, so the file's limits follow that
    // table rather than being repeated here.
    const ParameterTable::Row& r = ParameterTable::Named(property);
    return {property, fileName, alias, kind, r.address, r.width, r.min, r.max};
}
// An entry whose files may hold more than a programmed value: what an erased or older unit
// keeps there.
consteval ImageParameter Field(const char* property, const char* fileName, const char* alias,
                               ImageValueKind kind, int64_t min, int64_t max) {
    // Only the range is widened; address and width still come from the table row.
    ImageParameter p = Field(property, fileName, alias, kind);
    p.minimum = min;
    p.maximum = max;
    return p;
}

// clang-format off
constexpr std::array<ImageParameter, kImageParameterCount> kParameters{{
    Field("SerNum", "SerNum", nullptr, K::Number),
    Field("RangeCal", "RangeCal", nullptr, K::Number),
    Field("TemperatureCal", "TemperatureCal", nullptr, K::Number),
    Field("ExtraCaptureEnableTime1", "ExtraCaptureEnableTime1", nullptr, K::Number),
    Field("ExtraCaptureEnableTime2", "ExtraCaptureEnableTime2", nullptr, K::Number),
    Field("ExtraCaptureEnableTime3", "ExtraCaptureEnableTime3", nullptr, K::Number),
    Field("LockoutSpTemp1", "LockoutSpTemp1", nullptr, K::Number),
    Field("LockoutSpTemp2", "LockoutSpTemp2", nullptr, K::Number),
    Field("LockoutSpTemp3", "LockoutSpTemp3", nullptr, K::Number),
    Field("SpThresh1", "SpThresh1", "Thresh1SP", K::Number),
    Field("SpThresh2", "SpThresh2", "Thresh2SP", K::Number),
    Field("SpThresh3", "SpThresh3", "Thresh3SP", K::Number),
    Field("SpThresh4", "SpThresh4", "Thresh4SP", K::Number),
    Field("SpThresh2Time", "SpThresh2Time", "Thresh2TimeSP", K::Number),
    Field("SpThresh3Time", "SpThresh3Time", "Thresh3TimeSP", K::Number),
    Field("SpThresh4Time", "SpThresh4Time", "Thresh4TimeSP", K::Number),
    Field("EnableErrors", "EnableErrors", nullptr, K::Number),
    Field("CalVal10V", "CalVal10V", nullptr, K::Number),
    // A number, not a yes/no: an erased unit holds 255 here.
    Field("SelfHeatAdjDisabled", "SelfHeatAdjDisabled", nullptr, K::Number, 0, kByte),
    Field("LockOutLp", "Lockout", nullptr, K::Number),
    Field("Thresh1", "Thresh1", nullptr, K::Number),
    Field("Thresh2", "Thresh2", nullptr, K::Number),
    Field("Thresh3", "Thresh3", nullptr, K::Number),
    Field("Thresh4", "Thresh4", nullptr, K::Number),
    Field("Thresh2Time", "Thresh2Time", nullptr, K::Number),
    Field("Thresh3Time", "Thresh3Time", nullptr, K::Number),
    Field("Thresh4Time", "Thresh4Time", nullptr, K::Number),
    Field("UserDescription", "UserDescription", nullptr, K::Text),
    Field("Range1", "Range1", nullptr, K::Number),
    Field("Range2", "Range2", nullptr, K::Number),
    Field("mV_or_uA1", "mV_or_uA1", nullptr, K::Number),
    Field("mV_or_uA2", "mV_or_uA2", nullptr, K::Number),
    Field("CloseSetpointDist", "CloseSetpointDist", nullptr, K::Number),
    Field("FarSetpointDist", "FarSetpointDist", nullptr, K::Number),
    Field("SwitchMode", "SwitchMode", nullptr, K::YesNo),
    Field("LostEchomV_or_uA", "LostEchomV_or_uA", nullptr, K::Number),
    Field("DigOuts", "DigOuts", nullptr, K::Number),
    Field("Hysteresis", "Hysteresis", nullptr, K::Number),
    Field("AverageLen", "AverageLen", nullptr, K::Number),
    Field("BoxcarAvg", "BoxcarAvg", nullptr, K::YesNo),
    Field("NoEchoTimeout", "NoEchoTimeout", nullptr, K::Number),
    Field("SoftwareTriggerMode", "SoftwareTriggerMode", nullptr, K::YesNo),
    Field("ManualTemperatureCompensation", "ManualTemperatureCompensation", nullptr, K::YesNo),
    Field("ManualTemperature", "ManualTemperature", nullptr, K::Number),
    Field("UserSpecMaxRange", "UserSpecMaxRange", nullptr, K::Number),
    Field("PingInterval", "PingInterval", nullptr, K::Number, 0, kLong),
    Field("Errors", "Errors", nullptr, K::Number),
    Field("EnhancedCloseTargetCheck", "EnhancedCloseTargetCheck", nullptr, K::YesNo, 0, 1),
    Field("AbsoluteTargetStrength", "AbsoluteTargetStrength", nullptr, K::YesNo, 0, 1),
    Field("LockoutEnableTemperature", "LockoutEnableTemperature", nullptr, K::Number),
    Field("AlternateCrossovers", "AlternateCrossovers", nullptr, K::Number),
    Field("GainSwitchUsecSp", "GainSwitchUsecSp", nullptr, K::Number),
    Field("GainSwitchUsecLp", "GainSwitchUsecLp", nullptr, K::Number),
    Field("LedOperation", "LedOperation", nullptr, K::Number),
    Field("Xmit10V", "Xmit10V", nullptr, K::Number),
    Field("MasterSlave", "MasterSlave", nullptr, K::Number),
}};
// clang-format on

// Names older files carry that describe the unit or the test bench; kept, never programmed.
const QStringList kKeptNames = {
    QStringLiteral("IDTag"),
    QStringLiteral("CommNoiseTestDelay"),
    QStringLiteral("ManufacturingNumber"),
    QStringLiteral("CommNoiseWaitMsec"),
    QStringLiteral("CommNoiseWait10Usec"),
};

const QString kAddressPrefix = QStringLiteral("ADDRESS_");
constexpr int64_t kMaxImageFileBytes = 1024 * 1024;

// Compares case-sensitively against the file name and then the alias, returning the first match.
// Both SpThresh1 and Thresh1SP therefore land in the same numbers slot, and a later line for
// either replaces the earlier one.
std::optional<size_t> ParameterIndex(const QString& name) {
    for (size_t i = 0; i < kParameters.size(); ++i) {
        const ImageParameter& p = kParameters[i];
        if (name == QLatin1String(p.fileName) ||
            (p.alias != nullptr && name == QLatin1String(p.alias)))
            return i;
    }
    return std::nullopt;
}

// A value as the line gives it: quoted text, or anything else (to be read as a number).
struct LineValue {
    bool quoted = false;
    QString text;
};

// Where one given entry lands in the EEPROM and what it puts there, to find two lines that
// write the same bytes differently.
struct Claim {
    QString name;
    int line = 0;
    int address = 0;
    int width = 0;
    QString value;
    bool SameWrite(const Claim& o) const {
        return address == o.address && width == o.width && value == o.value;
    }
};

class Parser {
public:
    void Line(int number, const QString& raw) {
        // indexOf returns -1 when there is no "#", and left(-1) keeps the whole string, so lines
        // without a comment are kept intact.
        QString line = raw.left(raw.indexOf(QLatin1Char('#')));
        // Blanks go before the quote check, so even quoted text loses them: UserDescription =
        // "Tank 3" stores Tank3.
        line.remove(QLatin1Char(' '));
        line.remove(QLatin1Char('\t'));
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" are dropped silently and never reach m_ignored. A line like "=5" gets
        // past this check with an empty name and ends up in the ignored list.
        if (line.isEmpty() || eq < 0)
            return;
        const QString name = line.left(eq);
        const QString valueText = line.mid(eq + 1);
        LineValue value;
        if (valueText.startsWith(QLatin1Char('"'))) {
            // The last character closes the quote; without one the text's end is unknown.
            if (valueText.size() < 2 || !valueText.endsWith(QLatin1Char('"'))) {
                Refuse(number, name + QStringLiteral(": the quoted text has no closing \""));
                return;
            }
            value = {true, valueText.mid(1, valueText.size() - 2)};
        } else {
            value = {false, valueText};
        }

        // The address prefix is tested first, so a name beginning with ADDRESS_ in any case is
        // never looked up as a parameter or kept name.
        if (name.startsWith(kAddressPrefix, Qt::CaseInsensitive))
            RawByte(number, name, value);
        else if (const std::optional<size_t> index = ParameterIndex(name))
            Named(number, name, *index, value);
        else if (kKeptNames.contains(name))
            Kept(number, name, value);
        else
            m_ignored << QStringLiteral("line %1: %2").arg(number).arg(name);
    }

    // Overlaps are checked first so that their refusals join the line refusals in one message; the
    // ignored names are passed on whether or not the file is accepted.
    EepromImageLoad Finish() {
        CheckOverlaps();
        EepromImageLoad load;
        load.ignored = m_ignored;
        if (m_problems.isEmpty())
            load.image = m_image;
        else
            load.error = EepromImageMessage{
                kRefusedImageFileTitle,
                QStringLiteral("The EEPROM image file was refused; nothing was programmed.\n") +
                    m_problems.join(QLatin1Char('\n'))};
        return load;
    }

private:
    void Refuse(int line, const QString& reason) {
        m_problems << QStringLiteral("line %1: %2").arg(line).arg(reason);
    }

    // A decimal integer that fits the range, or a refusal naming the line.
    std::optional<int32_t> Number(int line, const QString& name, const LineValue& value,
                                  int64_t minimum, int64_t maximum) {
        // Only an optional sign followed by digits passes, so 0x10, 1.5 or an empty value are
        // refused as not whole numbers.
        static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
        const QString shown =
            value.quoted ? QLatin1Char('"') + value.text + QLatin1Char('"') : value.text;
        bool ok = false;
        const int64_t v = value.text.toLongLong(&ok, 10);
        // Quoted text is never a number, even "5".
        if (value.quoted || !integer.match(value.text).hasMatch()) {
            Refuse(line, QStringLiteral("%1 = %2 is not a whole number").arg(name, shown));
            return std::nullopt;
        }
        // ok is false when the digits overflow 64 bits, so such a value is reported as outside the
        // range. With a range of 0 to 1, the message reads "must be 0 or 1".
        if (!ok || v < minimum || v > maximum) {
            const QString allowed =
                maximum == minimum + 1
                    ? QStringLiteral("must be %1 or %2").arg(minimum).arg(maximum)
                    : QStringLiteral("is outside %1 to %2").arg(minimum).arg(maximum);
            Refuse(line, QStringLiteral("%1 = %2 %3").arg(name, shown, allowed));
            return std::nullopt;
        }
        return static_cast<int32_t>(v);
    }

    void RawByte(int line, const QString& name, const LineValue& value) {
        static const QRegularExpression digits(QStringLiteral(R"(^\d+$)"));
        const QString addressText = name.mid(kAddressPrefix.size());
        bool ok = false;
        const int address = addressText.toInt(&ok, 10);
        // The regex rules out signs and blanks, so ADDRESS_-1 is refused. Leading zeros are fine:
        // ADDRESS_017 names byte 17. Anything from 256 up is refused.
        if (!digits.match(addressText).hasMatch() || !ok || address >= kImageByteCount) {
            Refuse(line, name + QStringLiteral(" does not name an EEPROM address (0 to 255)"));
            return;
        }
        if (address == kIdTagAddress) {
            Refuse(line, name + QStringLiteral(" is the ID tag, which only the ID tag change "
                                               "command writes"));
            return;
        }
        // A raw byte takes 0 to kByte; a later line for the same address overwrites both the value
        // and the line kept for messages.
        if (const std::optional<int32_t> v = Number(line, name, value, 0, kByte)) {
            m_image.rawBytes[static_cast<size_t>(address)] = static_cast<uint8_t>(*v);
            m_rawLines[static_cast<size_t>(address)] = line;
        }
    }

    // The text entry goes its own way, so its numbers slot is never filled.
    void Named(int line, const QString& name, size_t index, const LineValue& value) {
        const ImageParameter& p = kParameters[index];
        if (p.kind == ImageValueKind::Text) {
            Description(line, name, value);
            return;
        }
        // Each entry uses its own row's range, including the widened ranges set in kParameters.
        if (const std::optional<int32_t> v = Number(line, name, value, p.minimum, p.maximum)) {
            m_image.numbers[index] = *v;
            m_namedLines[index] = line;
        }
    }

    void Description(int line, const QString& name, const LineValue& value) {
        if (!value.quoted) {
            Refuse(line, name + QStringLiteral(" needs its text in double quotes"));
            return;
        }
        // Length is counted in characters after blanks were removed, and each character must
        // become one byte (checked below), so the count equals the bytes written.
        if (value.text.size() > kDescriptionLength) {
            Refuse(line, QStringLiteral("%1 has %2 characters; the sensor keeps %3")
                             .arg(name)
                             .arg(value.text.size())
                             .arg(kDescriptionLength));
            return;
        }
        // The sensor keeps one 8-bit code per character: any Latin-1 text fits.
        for (const QChar c : value.text) {
            if (c.unicode() > 255) {
                Refuse(line, name + QStringLiteral(" may hold Latin-1 characters only (\"%1\" "
                                                   "does not fit one byte)")
                                        .arg(c));
                return;
            }
        }
        m_image.userDescription = value.text;
        m_descriptionLine = line;
    }

    // Kept names accept any 32-bit integer because they are never written to the sensor.
    void Kept(int line, const QString& name, const LineValue& value) {
        if (const std::optional<int32_t> v =
                Number(line, name, value, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max()))
            m_image.kept[name] = *v;
    }

    // Two entries that write the same byte differently would leave the sensor holding only the
    // later one, and which one the file meant is anyone's guess.
    void CheckOverlaps() {
        // Each byte remembers the first claim that wrote it. Named entries are claimed in table
        // order before raw bytes in address order, so a clash between a parameter and an ADDRESS_
        // line is reported on the raw line.
        std::array<std::optional<Claim>, kImageByteCount> owner;
        const auto claim = [&](const Claim& c) {
            for (int a = c.address; a < c.address + c.width; ++a) {
                std::optional<Claim>& o = owner[static_cast<size_t>(a)];
                // SameWrite needs equal address, width and value, so a raw byte clashes with a
                // wider parameter covering it even when the numbers match. For example, a two-byte
                // entry at address 10 and ADDRESS_11 are refused together.
                if (o && !o->SameWrite(c)) {
                    Refuse(c.line, QStringLiteral("%1 writes EEPROM byte %2, which %3 on line %4 "
                                                  "writes as well")
                                       .arg(c.name)
                                       .arg(a)
                                       .arg(o->name)
                                       .arg(o->line));
                    // One refusal per claim: the later bytes of a clashing entry are not claimed.
                    return;
                }
                o = c;
            }
        };
        for (size_t i = 0; i < kParameters.size(); ++i) {
            const ImageParameter& p = kParameters[i];
            // The description claims its bytes with its text. Every other entry claims with its
            // number written out in decimal, so two numeric lines agree only when their values
            // print the same.
            if (p.kind == ImageValueKind::Text && m_image.userDescription)
                claim({QLatin1String(p.property), m_descriptionLine, p.address, p.width,
                       *m_image.userDescription});
            else if (m_image.numbers[i])
                claim({QLatin1String(p.property), m_namedLines[i], p.address, p.width,
                       QString::number(*m_image.numbers[i])});
        }
        for (int a = 0; a < kImageByteCount; ++a)
            if (const std::optional<uint8_t> b = m_image.rawBytes[static_cast<size_t>(a)])
                claim({kAddressPrefix + QString::number(a), m_rawLines[static_cast<size_t>(a)], a,
                       1, QString::number(*b)});
    }

    // Collects every accepted value; only handed on when m_problems stays empty.
    EepromImage m_image;
    // Line numbers for messages, meaningful only where the matching value in m_image is set.
    std::array<int, kImageParameterCount> m_namedLines{};
    std::array<int, kImageByteCount> m_rawLines{};
    int m_descriptionLine = 0;
    // Any entry here makes Finish refuse the whole file.
    QStringList m_problems;
    QStringList m_ignored;
};
} // namespace

std::span<const ImageParameter, kImageParameterCount> ImageParameters() {
    return kParameters;
}

// The kept names are not counted, since programming never writes them.
int EepromImage::GivenCount() const {
    int n = userDescription ? 1 : 0;
    for (const std::optional<int32_t>& v : numbers)
        n += v ? 1 : 0;
    for (const std::optional<uint8_t>& b : rawBytes)
        n += b ? 1 : 0;
    return n;
}

EepromImageLoad ParseEepromImage(const QStringList& lines) {
    Parser parser;
    for (qsizetype i = 0; i < lines.size(); ++i)
        parser.Line(static_cast<int>(i + 1), lines.at(i));
    return parser.Finish();
}

EepromImageLoad LoadEepromImageFile(const QString& path) {
    EepromImageLoad load;
    const QFileInfo info(path);
    // A missing file gets its own title and text rather than the refusal wording used below.
    if (!info.exists()) {
        load.error = EepromImageMessage{kMissingImageFileTitle, kMissingImageFileText};
        return load;
    }
    // Returns a copy of load with the error set, so each early return below carries just that
    // refusal.
    const auto refuse = [&](const QString& text) {
        load.error = EepromImageMessage{kRefusedImageFileTitle,
                                        text + QStringLiteral(" Nothing was programmed.")};
        return load;
    };
    // The size is checked before reading, so an oversized file is refused without being loaded.
    if (info.size() > kMaxImageFileBytes)
        return refuse(QStringLiteral("The file is too large to be an EEPROM image file (%1 bytes): "
                                     "%2.")
                          .arg(info.size())
                          .arg(path));
    bool ok = false;
    // Images saved from units in the field may carry a Latin-1 description.
    const QStringList lines = TextFile::ReadLinesUtf8OrLatin1(path, &ok);
    if (!ok)
        return refuse(QStringLiteral("The file could not be read: %1.").arg(path));
    return ParseEepromImage(lines);
}
