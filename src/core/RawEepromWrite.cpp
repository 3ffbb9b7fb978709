/*
 * Checks the factory console's raw EEPROM read and write boxes before anything is sent. An access
 * of the given width must end at or before address 255, and a write may not touch the ID tag.
 * Written data must fit the width. A refusal is a title and a message for a message box; a write
 * that passes yields its address and data, and a read that passes yields its address.
 */
#include "core/RawEepromWrite.h"

#include "sensor/EepromField.h"

namespace {
constexpr int64_t kLastAddress = 255;

// The highest start address that keeps the last byte at 255: 255 for one byte, 254 for two and 252
// for four.
int64_t LastStart(int width) {
    return kLastAddress - (width - 1);
}

// Any width other than 1 or 2 is held to the four-byte field's maximum.
int64_t DataLimit(int width) {
    switch (width) {
    case 1:
        return 255;
    case 2:
        return 65535;
    default:
        return EepromFields::kFourBytes.maximum;
    }
}

RawWriteRefusal AddressRefusal(int width) {
    return {
        QStringLiteral("Incorect Address"),
        QStringLiteral("Address for %1 byte write must be 0-%2.").arg(width).arg(LastStart(width))};
}

// A write whose bytes include the ID tag's.
bool CoversIdTag(int64_t address, int width) {
    return address <= kIdTagAddress && address + width - 1 >= kIdTagAddress;
}
} // namespace

// Parsed into 64 bits so that a very large entry is compared against the limits as typed instead
// of wrapping. Only decimal is accepted, and surrounding blanks are ignored.
std::optional<int64_t> WholeNumber(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<int64_t>(v);
}

RawWriteCheck CheckRawWrite(bool sensorSelected, const QString& addressText,
                            const QString& dataText, int width) {
    // The checks run in a fixed order: no sensor, unreadable address, ID tag, unreadable data,
    // negative data, data too big, address out of range. So a readable but out-of-range address
    // with bad data gets the data message.
    RawWriteCheck out;
    if (!sensorSelected) {
        out.refusal = {QStringLiteral("No Sensor Detected"),
                       QStringLiteral("Return to the main screen and establish communication.")};
        return out;
    }
    const std::optional<int64_t> address = WholeNumber(addressText);
    if (!address) {
        out.refusal = AddressRefusal(width);
        return out;
    }
    if (CoversIdTag(*address, width)) {
        out.refusal = {
            QStringLiteral("You had to pick the ONE address that this doesn't cover"),
            QStringLiteral("This button does not support changing ID Tag (Address 40).") +
                QStringLiteral("Use the main form (up top) the change the ID Tag.")};
        return out;
    }
    const std::optional<int64_t> data = WholeNumber(dataText);
    if (!data) {
        out.refusal = {QStringLiteral("Data Error"),
                       QStringLiteral("Data must be a whole number.")};
        return out;
    }
    if (*data < 0) {
        out.refusal = {QStringLiteral("Negative Numbers Not Supported"),
                       QStringLiteral("Data must be >= 0.")};
        return out;
    }
    if (*data > DataLimit(width)) {
        out.refusal = {QStringLiteral("Number Too Big"),
                       QStringLiteral("Data must be <= %1.").arg(DataLimit(width))};
        return out;
    }
    if (*address < 0 || *address > LastStart(width)) {
        out.refusal = AddressRefusal(width);
        return out;
    }
    // By this point the address is between 0 and 255, so its cast keeps its value.
    out.write = RawWrite{static_cast<int32_t>(*address), static_cast<int32_t>(*data)};
    return out;
}

std::optional<RawWriteRefusal> CheckRawRead(const QString& addressText, int width,
                                            int32_t* address) {
    const std::optional<int64_t> a = WholeNumber(addressText);
    // Unlike the write check, a read may cover the ID tag; only the address's form and range are
    // checked.
    if (!a || *a < 0 || *a > LastStart(width))
        return RawWriteRefusal{QStringLiteral("Incorect Address"),
                               QStringLiteral("Address for %1 byte read must be 0-%2.")
                                   .arg(width)
                                   .arg(LastStart(width))};
    *address = static_cast<int32_t>(*a);
    return std::nullopt;
}
