#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>

// The factory console sends any command frame typed by the user. The command box knows a few
// commands by name; anything else is a number. Every field must fit its frame byte: a number
// that does not is refused, never cut down to another command or ID tag.
struct RawCommand {
    uint8_t command = 0;
    uint8_t idTag = 0;
    uint8_t data = 0;
    uint8_t dataHigh = 0;
    // Commands the sensor answers; the others are sent without waiting for an answer.
    bool ExpectsResponse() const;
    // Status commands carry a range and a temperature in their answer.
    bool CarriesRange() const { return command == 2 || command == 3; }
};

namespace RawCommands {
// The command box's named items, in its order.
QStringList Names();
// Parses the four boxes; a refusal is a sentence for a message box.
std::variant<RawCommand, QString> Parse(const QString& command, const QString& idTag,
                                        const QString& data, const QString& dataHigh);
// The response bytes as the console shows them: "5 10 0 90 19 124".
QString BytesText(const std::array<int, 6>& bytes);
// The range of a status answer in 1/128 inch (bytes 3 and 4, low first) and its raw
// temperature count (byte 5).
int32_t RangeOf(const std::array<int, 6>& bytes);
int32_t TemperatureCountOf(const std::array<int, 6>& bytes);
} // namespace RawCommands
