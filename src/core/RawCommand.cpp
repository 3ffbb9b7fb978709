/*
 * Turns the factory console's four text boxes into one command frame and refuses any value that
 * does not fit a byte. The command box takes one of a few names or a number; the other three take
 * only numbers. It also formats a six-byte answer and reads the range and temperature count out of
 * it.
 */
#include "core/RawCommand.h"

#include <array>
#include <optional>

namespace {
struct Named {
    const char* name;
    uint8_t command;
};
// The named commands and their codes; Names() lists them in this order for the command box.
constexpr std::array<Named, 4> kNamed = {
    {{"Status", 3}, {"Write", 103}, {"Read", 104}, {"Model&Ver", 123}}};

// Trims the text and then needs a whole decimal number from 0 to 255. Inputs such as "300", "-1",
// "" and "1.5" are refused rather than wrapped into a byte.
std::optional<uint8_t> Byte(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 255)
        return std::nullopt;
    return static_cast<uint8_t>(v);
}
} // namespace

// Only codes 2, 3, 5, 104, 117 and 123 wait for an answer. Every other code, including the named
// Write (103), is sent without waiting.
bool RawCommand::ExpectsResponse() const {
    switch (command) {
    case 2:
    case 3:
    case 5:
    case 104:
    case 117:
    case 123:
        return true;
    default:
        return false;
    }
}

QStringList RawCommands::Names() {
    QStringList out;
    for (const Named& n : kNamed)
        out << QLatin1String(n.name);
    return out;
}

std::variant<RawCommand, QString> RawCommands::Parse(const QString& command, const QString& idTag,
                                                     const QString& data, const QString& dataHigh) {
    RawCommand out;
    std::optional<uint8_t> code;
    // A name must match the whole trimmed text exactly; if none does, the text is tried as a
    // number.
    for (const Named& n : kNamed)
        if (command.trimmed() == QLatin1String(n.name))
            code = n.command;
    if (!code)
        code = Byte(command);
    // The boxes are checked in this order, so a refusal names the first bad one. out is returned
    // only after all four have been copied in.
    const struct {
        const char* what;
        std::optional<uint8_t> value;
        const QString& text;
        uint8_t& into;
    } fields[] = {{"The command", code, command, out.command},
                  {"The ID tag", Byte(idTag), idTag, out.idTag},
                  {"The data byte", Byte(data), data, out.data},
                  {"The data high byte", Byte(dataHigh), dataHigh, out.dataHigh}};
    for (const auto& f : fields) {
        if (!f.value)
            return QStringLiteral("%1 must be a whole number from 0 to 255; \"%2\" is not. "
                                  "Nothing was sent.")
                .arg(QLatin1String(f.what), f.text.trimmed());
        f.into = *f.value;
    }
    return out;
}

QString RawCommands::BytesText(const std::array<int, 6>& bytes) {
    QStringList parts;
    for (int b : bytes)
        parts << QString::number(b);
    return parts.join(QLatin1Char(' '));
}

// Bytes 2 and 3 of the zero-based array, low byte first. For "5 10 0 90 19 124" this gives
// 90*256+0 = 23040.
int32_t RawCommands::RangeOf(const std::array<int, 6>& bytes) {
    return bytes[3] * 256 + bytes[2];
}

// Byte 4 of the same answer; for the example above that is 19.
int32_t RawCommands::TemperatureCountOf(const std::array<int, 6>& bytes) {
    return bytes[4];
}
