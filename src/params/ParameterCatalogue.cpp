/*
 * Builds the catalogue of EEPROM parameter descriptors from the parameter table and decodes a
 * parameter's value out of a raw EEPROM image. BuildParameterCatalogue must run before any decode.
 * GetParameterValueFromImage looks the parameter up in the catalogue it is handed and takes the
 * address, width and sign from that descriptor, not from the table. The text-line helpers turn a
 * descriptor's address span and a value into the line shape used in text output.
 */
#include "params/ParameterCatalogue.h"

#include "base/DiagnosticLog.h"
#include "params/ParameterErrors.h"
#include "params/ParameterTable.h"

#include <array>
#include <limits>

// Keeps the declared catalogue size and the table's row count equal; a mismatch stops the build.
static_assert(ParameterModule::kCatalogueSize == ParameterTable::kRowCount);

namespace {

const QString kSource = QStringLiteral("ParameterModule.GetParameterValueFromImage");
constexpr int64_t kWidestNumber = 8;

// The top bit of these numbers' last byte is not part of the number; reads always drop it.
bool DropsTopBit(const QString& firmwareName) {
    return firmwareName == QLatin1String("SerNum") ||
           firmwareName == QLatin1String("ManufacturingNumber") ||
           firmwareName == QLatin1String("PartNumber");
}

} // namespace

void BuildParameterCatalogue(Settings& catalogue) {
    LogDiagnostic(QStringLiteral("ParameterModule.BuildParameterCatalogue - start"));
    ClearParameterCatalogue(catalogue);
    for (const ParameterTable::Row& row : ParameterTable::Rows())
        catalogue.Add(TableName(row.firmwareName));
    // Second pass: every key exists by now, so item() finds each entry. Each entry is overwritten
    // with a fresh Setting before the table's name, address, width and sign are set on it.
    for (const ParameterTable::Row& row : ParameterTable::Rows()) {
        Setting& s = catalogue.item(TableName(row.firmwareName));
        s = Setting(TableName(row.firmwareName)); // every placeholder field at its value
        s.SetNameUserFriendly(TableName(row.friendlyName));
        s.SetAddress(row.address);
        s.SetByteCount(row.width);
        s.SetSigned(row.isSigned);
    }
    LogDiagnostic(QStringLiteral("ParameterModule.BuildParameterCatalogue - end"));
}

void ClearParameterCatalogue(Settings& catalogue) {
    // Deletes the entry at index 1 until Count reaches zero, so the loop works for a catalogue of
    // any size.
    while (catalogue.Count() > 0)
        catalogue.Delete(1);
}

QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    std::span<const uint8_t> image) {
    LogDiagnostic(QStringLiteral("ParameterModule.GetParameterValueFromImage - start"));
    const Setting& s = catalogue.item(firmwareName);
    const int64_t first = s.Address();
    const int64_t count = s.ByteCount();
    // An altered descriptor or a short image must end in an error, never in a read outside it.
    if (first < 0 || count < 0 || first + count > static_cast<int64_t>(image.size()))
        throw ParameterErrors::SubscriptOutOfRange(kSource);
    // The check above keeps first + count inside the image. For example, UserDescrip at 41 for 32
    // bytes needs at least 73 image bytes.
    const auto bytes = image.subspan(static_cast<size_t>(first), static_cast<size_t>(count));

    if (s.FirmwareName() == QLatin1String("UserDescrip")) {
        LogDiagnostic(QStringLiteral("ParameterModule.GetParameterValueFromImage - end"));
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
    }

    // No parameter is wider than the eight self-heating bytes; a wider descriptor has been
    // altered and its value would not fit any number type.
    if (count > kWidestNumber)
        throw ParameterErrors::Overflow(kSource);
    const bool dropTopBit = DropsTopBit(s.FirmwareName());
    uint64_t sum = 0;
    // Little-endian: byte i lands at bit 8*i, so bytes 0x10 0x27 give 0x2710 = 10000. For SerNum,
    // a last byte of 0x81 adds only 0x01 after masking.
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = bytes[i];
        if (i == 3 && dropTopBit)
            b &= 0x7F;
        sum |= static_cast<uint64_t>(b) << (8 * i);
    }
    LogDiagnostic(QStringLiteral("ParameterModule.GetParameterValueFromImage - end"));

    // Width picks the type. Over four bytes gives an unsigned 64-bit value. Three or four bytes
    // give a signed 64-bit value with no sign applied, so 0xFFFFFFFF stays 4294967295.
    if (count > 4)
        return QVariant::fromValue<quint64>(sum);
    if (count > 2)
        return QVariant::fromValue<qint64>(static_cast<qint64>(sum));
    auto value = static_cast<int32_t>(sum);
    // Sign applied by hand: a signed one-byte 0xFF becomes 255 - 256 = -1, and a signed two-byte
    // 0x8000 becomes 32768 - 65536 = -32768. A zero-width descriptor yields 0.
    if (s.Signed()) {
        if (count == 1 && value > 127)
            value -= 256;
        else if (count == 2 && value > 32767)
            value -= 65536;
    }
    return QVariant::fromValue<int32_t>(value);
}

QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    const QByteArray& image) {
    // Views the array's bytes through a span for the length of the call; no bytes are copied.
    return GetParameterValueFromImage(
        catalogue, firmwareName,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image.constData()),
                                 static_cast<size_t>(image.size())));
}

// The end is address + byteCount - 1, so 32 bytes at 41 give "41:72".
QString ParameterAddressRange(int address, int byteCount) {
    if (byteCount == 1)
        return QString::number(address);
    return QStringLiteral("%1:%2").arg(address).arg(address + byteCount - 1);
}

// Label OutputMode, address 85, one byte and value 1 give "OutputMode [85] = 1".
QString ParameterTextLine(const QString& label, int address, int byteCount, const QString& value) {
    return label + QStringLiteral(" [") + ParameterAddressRange(address, byteCount) +
           QStringLiteral("] = ") + value;
}

QString ParameterTextLine(const Setting& setting, const QString& value) {
    return ParameterTextLine(setting.NameUserFriendly(), setting.Address(), setting.ByteCount(),
                             value);
}
