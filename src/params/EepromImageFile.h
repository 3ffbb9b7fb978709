#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// EEPROM image files: factory text files that name sensor parameters by their property names, or
// address raw EEPROM bytes directly, one "name = value" per line:
//
//   # anything after a "#" is a comment
//   Range1 = 2400
//   UserDescription = "Tank 3"      (blanks and tabs are dropped everywhere, also inside quotes)
//   ADDRESS_17 = 5                  (the prefix in any letter case; raw byte 17)
//
// Names are case-sensitive. Lines without "=" and names the program does not know are ignored;
// a later line for the same entry replaces an earlier one. The whole file is read and every value
// checked against its field before anything is handed on: one bad line refuses the file.

enum class ImageValueKind {
    Number, // an integer within [minimum, maximum]
    YesNo,  // 0 or 1; the sensor property takes a truth value
    Text,   // the user description, quoted
};

// One named entry of an image file, in the order the entries are programmed.
struct ImageParameter {
    const char* property; // the Sensor property it is written through
    const char* fileName; // the name files use for it
    const char* alias;    // a second name files may use, or nullptr
    ImageValueKind kind;
    int address; // first EEPROM byte it occupies
    int width;   // bytes it occupies
    int64_t minimum;
    int64_t maximum;
};

inline constexpr size_t kImageParameterCount = 56;
inline constexpr int kImageByteCount = 256;

// Every named entry in programming order.
std::span<const ImageParameter, kImageParameterCount> ImageParameters();

// What a file gives. An entry the file does not name stays empty, so no value a field can hold
// is ever mistaken for "not given".
struct EepromImage {
    // Indexed like ImageParameters(); the description's slot stays empty (see userDescription).
    std::array<std::optional<int32_t>, kImageParameterCount> numbers;
    std::optional<QString> userDescription;
    std::array<std::optional<uint8_t>, kImageByteCount> rawBytes;
    // Accepted and kept but never programmed (IDTag, CommNoiseTestDelay, ManufacturingNumber,
    // CommNoiseWaitMsec, CommNoiseWait10Usec).
    QMap<QString, int32_t> kept;

    // Named entries and raw bytes that programming would write.
    int GivenCount() const;
};

// A message box for the window (OK button only).
struct EepromImageMessage {
    QString title;
    QString text;
};

struct EepromImageLoad {
    std::optional<EepromImage> image;        // set when the whole file was accepted
    std::optional<EepromImageMessage> error; // set when it was not: program nothing
    QStringList ignored;                     // "line 7: Rnage1" for names the program does not know
};

inline const QString kMissingImageFileTitle = QStringLiteral("Missing File");
inline const QString kMissingImageFileText = QStringLiteral("File Not Found");
inline const QString kRefusedImageFileTitle = QStringLiteral("EEPROM Image File");

// Reads the lines of an image file (line 1 first).
EepromImageLoad ParseEepromImage(const QStringList& lines);

// Reads an image file from disk: "Missing File" / "File Not Found" when there is no such file,
// a refusal naming the problem when it cannot be read or is not a text file.
EepromImageLoad LoadEepromImageFile(const QString& path);
