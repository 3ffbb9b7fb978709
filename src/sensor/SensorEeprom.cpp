/*
 * Implements the Sensor's EEPROM access, from single-byte frames up to whole-image reads. Every
 * read is one kReadEeprom exchange that returns the byte at the address in response byte 4 and the
 * next byte in response byte 5. Every write goes out one byte per frame through WriteEEByte.
 * WriteEEByte, WriteEEWord and WriteEE4Bytes check that every address they touch lies within 0 to
 * 255 before sending anything. WriteField adds a range check and then picks the write width from
 * the field. The 128- and 256-byte images are read two bytes per exchange into a local array,
 * which replaces the cached copy only after a full pass.
 */
#include "base/KestaError.h"
#include "base/Prompter.h"
#include "link/BusProtocol.h"
#include "sensor/EepromField.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"

namespace {} // namespace

// ---- primitives ----

int32_t Sensor::ReadEEByte(int32_t address) {
    RoutineLog log("Sensor.ReadEEByte");
    // The exchange also returns the following byte in response byte 5; only the first is kept
    // here.
    return Exchange(BusProtocol::kReadEeprom, address, 0).Byte(4);
}

int32_t Sensor::ReadEEWord(int32_t address) {
    RoutineLog log("Sensor.ReadEEWord");
    const ResponseBytes r = Exchange(BusProtocol::kReadEeprom, address, 0);
    // Little-endian: response bytes 0x34 and 0x12 give 0x34 + 256 * 0x12 = 4660.
    return r.Byte(4) + 256 * r.Byte(5);
}

void Sensor::WriteEEByte(int32_t address, int32_t value) {
    RoutineLog log("Sensor.WriteEEByte");
    // The address rides in the data byte and the value in the high byte, so only 0..255 exist;
    // a larger "address" would fill both bytes and land the value somewhere else entirely.
    RequireEepromAddresses(address, 1, QStringLiteral("Sensor.WriteEEByte"));
    m_link.SendCommand(m_idTag, BusProtocol::kWriteEeprom, address,
                       static_cast<uint8_t>(value & 0xFF));
}

void Sensor::WriteEEWord(int32_t address, int32_t value) {
    RequireEepromAddresses(address, 2, QStringLiteral("Sensor.WriteEEWord"));
    // The pair was checked above, so address 255 is refused before its low byte goes out.
    WriteEEByte(address, value & 0xFF);
    WriteEEByte(address + 1, (value >> 8) & 0xFF);
}

void Sensor::WriteField(const QString& property, int32_t address, const EepromField& field,
                        int32_t value) {
    // The range check comes first, so nothing is sent for a refused value. Masking keeps the
    // two's-complement bytes: -1 in a one-byte field goes out as 255. Any width other than 1 or 2
    // is written as four bytes.
    RequireInRange(property, value, field, QStringLiteral("Sensor.Set") + property);
    switch (field.width) {
    case 1:
        WriteEEByte(address, value & 0xFF);
        break;
    case 2:
        WriteEEWord(address, value & 0xFFFF);
        break;
    default:
        WriteEE4Bytes(address, value);
        break;
    }
}

bool Sensor::ReadEEFlag(int32_t address) {
    return (ReadEEByte(address) & 1) != 0;
}

int32_t Sensor::ReadEE4Bytes(int32_t address) {
    RoutineLog log("Sensor.ReadEE4Bytes");
    const ResponseBytes low = Exchange(BusProtocol::kReadEeprom, address, 0);
    const ResponseBytes high = Exchange(BusProtocol::kReadEeprom, address + 2, 0);
    // Two exchanges of two bytes each. Masking the top byte with 127 keeps the result
    // non-negative: bytes FF FF FF FF give 2147483647.
    return low.Byte(4) + 256 * low.Byte(5) + 65536 * high.Byte(4) + 16777216 * (high.Byte(5) & 127);
}

void Sensor::WriteEE4Bytes(int32_t address, int32_t value) {
    RoutineLog log("Sensor.WriteEE4Bytes");
    RequireEepromAddresses(address, 4, QStringLiteral("Sensor.WriteEE4Bytes"));
    // Working on the unsigned value makes % and / give the two's-complement bytes: -2 goes out as
    // FE FF FF FF, low byte first.
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        WriteEEByte(address + i, static_cast<int32_t>(v % 256));
        v /= 256;
    }
}

int32_t Sensor::ReadEEPROMByte(int32_t address) {
    RequireEepromAddresses(address, 1, QStringLiteral("Sensor.ReadEEPROMByte"));
    return ReadEEByte(address);
}

void Sensor::WriteEEPROMByte(int32_t address, int32_t value) {
    const QString source = QStringLiteral("Sensor.WriteEEPROMByte");
    RequireEepromAddresses(address, 1, source);
    // The checks run in order: address range, then the ID tag address, then the value.
    if (address == kIdTagAddress)
        throw KestaError(KestaError::kInvalidArgument,
                         QStringLiteral("EEPROM address 40 is the ID tag; only the ID tag change "
                                        "writes it. Nothing was sent."),
                         source);
    RequireInRange(QStringLiteral("EEPROM byte %1").arg(address), value,
                   EepromFields::kUnsignedByte, source);
    WriteEEByte(address, value);
}

// ---- whole images ----

const std::array<uint8_t, 128>& Sensor::EEPROM(bool update) {
    if (update) {
        RoutineLog log("Sensor.EEPROM");
        // Read into a copy so that a failed read leaves the last good image in place.
        std::array<uint8_t, 128> image{};
        // The loop makes 64 exchanges, each filling two entries.
        for (int32_t address = 0; address < 128; address += 2) {
            const ResponseBytes r = Exchange(BusProtocol::kReadEeprom, address, 0);
            image[static_cast<size_t>(address)] = static_cast<uint8_t>(r.Byte(4));
            image[static_cast<size_t>(address + 1)] = static_cast<uint8_t>(r.Byte(5));
        }
        m_eeprom = image;
    }
    return m_eeprom;
}

void Sensor::WriteEEPROM256() {
    RoutineLog log("Sensor.WriteEEPROM256");
    std::array<uint8_t, 256> image{};
    // One noisy exchange should not cost the user the whole read: say what happened and start
    // the pass over once. A second failure is the caller's to handle.
    for (int pass = 1;; ++pass) {
        // address is declared outside the try block so the message box can name the address where
        // the pass stopped.
        int32_t address = 0;
        try {
            for (address = 0; address < 256; address += 2) {
                const ResponseBytes r = Exchange(BusProtocol::kReadEeprom, address, 0);
                image[static_cast<size_t>(address)] = static_cast<uint8_t>(r.Byte(4));
                image[static_cast<size_t>(address + 1)] = static_cast<uint8_t>(r.Byte(5));
            }
            // The loop is left only after a complete pass over all 256 bytes.
            break;
        } catch (const KestaError& e) {
            if (pass > 1)
                throw;
            Prompter::Current().Ask(
                QStringLiteral("EXCEPTION"),
                QStringLiteral("exception\nb = %1\n%2").arg(address).arg(e.Description()));
        }
    }
    // The second pass overwrites every entry of image. A rethrown failure skips this assignment
    // and leaves the previous image unchanged.
    m_eeprom256 = image;
}

const std::array<uint8_t, 256>& Sensor::EEPROM256(bool update) {
    if (update)
        WriteEEPROM256();
    // Until the first update this is the all-zero initial array.
    return m_eeprom256;
}
