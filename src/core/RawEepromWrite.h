#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The factory bench's raw EEPROM write tools (one, two and four bytes at a typed address, and
// the twelve boxes at 200 to 211) check what was typed before a frame goes out, in a fixed order,
// and stop at the first refusal with a message box. Addresses and data must be whole numbers
// that fit: an address like 296 must never be cut down to a byte and land on another field (296
// would become 40, the ID tag).

struct RawWriteRefusal {
    QString title;
    QString text;
};

struct RawWrite {
    int32_t address = 0;
    int32_t data = 0;
};

struct RawWriteCheck {
    std::optional<RawWrite> write;          // set when everything was accepted
    std::optional<RawWriteRefusal> refusal; // set when not: nothing may be sent
};

// width: 1, 2 or 4 bytes. sensorSelected: a sensor with which to talk is shown.
RawWriteCheck CheckRawWrite(bool sensorSelected, const QString& addressText,
                            const QString& dataText, int width);

// The same for a read: the address must be a whole number whose bytes all exist.
std::optional<RawWriteRefusal> CheckRawRead(const QString& addressText, int width,
                                            int32_t* address);

// A whole number as typed (blanks around it allowed); nullopt for anything else.
std::optional<int64_t> WholeNumber(const QString& text);
