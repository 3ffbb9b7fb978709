#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class Sensor;

// The annotated EEPROM dump of the factory bench: every byte of a sensor's EEPROM as a text file,
// the known locations by name and address, the rest as "Address_n".

// What a dump is made from: the whole image and the firmware version that decides how bytes 8 to
// 10 are named.
struct EepromDumpData {
    std::array<uint8_t, 256> bytes{};
    int32_t fwVersion = 0;
};

// Four bytes as the sensor's 4-byte reads combine them: high word x 65536 + low word, the top bit
// of the high word dropped (0 to 2147483647).
int32_t FourBytesToLong(int32_t lowWord, int32_t highWord);

// A named location of the dump as users read it there: the name without its addresses (and
// without the "(Linear)" group mark), its first address and width. Both namings of bytes 8 to
// 10 are listed.
struct EepromDumpName {
    QString name;
    int address;
    int width;
};
QList<EepromDumpName> EepromDumpNames();

// Reads all 256 bytes (and the firmware version) before anything is made of them, so a link error
// goes to the caller with no file touched.
EepromDumpData ReadEepromDump(Sensor& sensor);

// The file's lines: the header, one line per named location in dump order (label, then the value
// in decimal, words and longs combined low byte first, the description in double quotes), then
// "Address_n value" for every address no label covers, in address order.
QStringList EepromDumpLines(const EepromDumpData& data);

// Replaces the file with the lines only once the new one is complete, then reads it back: true
// only when it holds exactly these lines. On false *error says why; a failure before the
// replacement leaves the old file as it was.
bool SaveEepromDump(const QString& path, const QStringList& lines, QString* error = nullptr);
