/*
 * Checks the parameter catalogue: BuildParameterCatalogue fills a Settings collection with 81
 * entries, each with a firmware name, friendly name, byte address, width and signedness inside a
 * 256-byte image. GetParameterValueFromImage finds an entry by name and decodes its bytes from a
 * span or QByteArray. It raises KestaError numbers for unknown names, reads past the image and
 * widths too wide to decode. ParameterTextLine formats one entry with its address range. The
 * fixture rebuilds the catalogue before each test, so descriptor edits made by one test never
 * reach another.
 */
#include "params/ParameterCatalogue.h"
#include "params/ParameterErrors.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ParameterCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { BuildParameterCatalogue(catalogue); }

    // A 256-byte image with the given bytes placed at address.
    static std::array<uint8_t, 256> Image(int address, std::initializer_list<uint8_t> bytes) {
        // Value-initialised, so every byte not listed is zero. The address plus the number of
        // bytes must stay within 256.
        std::array<uint8_t, 256> image{};
        int a = address;
        for (uint8_t b : bytes)
            image[a++] = b;
        return image;
    }

    // Returns the number of the KestaError that f throws, or 0 when f returns normally. Exceptions
    // of other types pass through to the test.
    int ErrorNumber(const std::function<void()>& f) {
        try {
            f();
        } catch (const KestaError& e) {
            return e.Number();
        }
        return 0;
    }

    Settings catalogue;
};

// Positions are 1-based, so item(1) is SerNum. Firmware and friendly names can differ, as
// LockoutSpTemp3 and ShortPingBlankingTime3 do.
TEST_F(ParameterCatalogueTest, SpotCheckRowsAgainstTheTable) {
    struct Row {
        int position;
        const char* firmwareName;
        const char* userName;
        int address;
        int bytes;
        bool isSigned;
    } rows[] = {
        {1, "SerNum", "SerialNumber", 1, 4, false},
        {2, "RangeCal", "RangeCal", 5, 2, true},
        {3, "TemperatureCal", "TemperatureCal", 7, 1, true},
        {9, "LockoutSpTemp3", "ShortPingBlankingTime3", 10, 1, false},
        {16, "EctcThresh4Time", "ShortPingThreshSwitchTime4", 19, 2, false},
        {28, "LockOutLp", "LongPingBlankingTime", 28, 2, false},
        {37, "UserDescrip", "UserDescription", 41, 32, false},
        {45, "LostEchoMilliVolts", "LinearModeNoEchoOutput", 86, 2, false},
        {52, "ManualTemperatureCompensation", "TempComp", 95, 1, false},
        {55, "PingInterval", "PingInterval", 100, 4, false},
        {57, "ECTC", "MinSensingRangeEnabled", 105, 1, false},
        {65, "GainSwitchUsecSp", "ShortPingGainSwitchTime", 117, 2, false},
        {69, "SensorDescriptionEE", "SensorCode", 123, 1, false},
        {76, "PartNumber", "PartNumber", 200, 4, false},
        {77, "SelfHeatingCorrections", "SelfHeatingCorrections", 204, 8, false},
        {81, "TestFrequencyCode", "TestFrequencyCode", 243, 1, false},
    };
    // The catalogue must hold exactly 81 entries before any position is looked up.
    ASSERT_EQ(catalogue.Count(), 81);
    for (const Row& r : rows) {
        const Setting& s = catalogue.item(r.position);
        EXPECT_EQ(s.FirmwareName(), QLatin1String(r.firmwareName)) << r.position;
        EXPECT_EQ(s.NameUserFriendly(), QLatin1String(r.userName)) << r.position;
        EXPECT_EQ(s.Address(), r.address) << r.position;
        EXPECT_EQ(s.ByteCount(), r.bytes) << r.position;
        EXPECT_EQ(s.Signed(), r.isSigned) << r.position;
    }
}

// Exactly two entries are signed, and each entry's bytes lie within 0 to 255. Every entry is
// editable and none is shown to the user.
TEST_F(ParameterCatalogueTest, OnlyRangeCalAndTemperatureCalAreSignedAndAllFitTheImage) {
    QStringList signedNames;
    for (const Setting& s : catalogue) {
        if (s.Signed())
            signedNames << s.FirmwareName();
        EXPECT_GE(s.Address(), 0) << s.FirmwareName().toStdString();
        EXPECT_LE(s.Address() + s.ByteCount(), 256) << s.FirmwareName().toStdString();
        EXPECT_TRUE(s.AllowUserEdit());
        EXPECT_FALSE(s.ShowUser());
    }
    EXPECT_EQ(signedNames, QStringList({"RangeCal", "TemperatureCal"}));
}

// Building again discards the address change made before it, so a build empties the catalogue
// rather than adding to it.
TEST_F(ParameterCatalogueTest, RebuildingStartsFromAnEmptyCatalogue) {
    catalogue.item("SerNum").SetAddress(99);
    BuildParameterCatalogue(catalogue);
    EXPECT_EQ(catalogue.Count(), 81);
    EXPECT_EQ(catalogue.item("SerNum").Address(), 1);
    ClearParameterCatalogue(catalogue);
    EXPECT_EQ(catalogue.Count(), 0);
}

// Lookup ignores letter case and accepts names other than the firmware name: Lockout finds LockOut
// and Error1 finds error1. Distinct entries can share bytes, such as LockOut and LockOutLp at 28,
// or ExtraCaptureEnableTime1 and LockoutSpTemp1 at 8.
TEST_F(ParameterCatalogueTest, SharedAddressNamesResolveWhateverTheCase) {
    struct Case {
        const char* name;
        const char* firmwareName;
        int address;
        int bytes;
    } cases[] = {
        {"Lockout", "LockOut", 28, 2},
        {"LOCKOUT", "LockOut", 28, 2},
        {"LockoutLp", "LockOutLp", 28, 2},
        {"Error1", "error1", 104, 1},
        {"Ectc", "ECTC", 105, 1},
        {"ectcthresh1", "EctcThresh1", 11, 1},
        {"SPTHRESH1", "SpThresh1", 11, 1},
        {"extracaptureenabletime1", "ExtraCaptureEnableTime1", 8, 1},
        {"LockoutSpTemp1", "LockoutSpTemp1", 8, 1},
    };
    for (const Case& c : cases) {
        const Setting& s = catalogue.item(QLatin1String(c.name));
        EXPECT_EQ(s.FirmwareName(), QLatin1String(c.firmwareName)) << c.name;
        EXPECT_EQ(s.Address(), c.address) << c.name;
        EXPECT_EQ(s.ByteCount(), c.bytes) << c.name;
    }
}

// Bytes are read least significant first, so {0xFE, 0xFF} is 0xFFFE: -2 for the signed RangeCal,
// 65534 for the unsigned Range1. SerNum, ManufacturingNumber and PartNumber drop bit 31. That is
// why {0x01, 0x02, 0x03, 0x84} still gives 0x04030201 = 67305985 and all-ones gives 2147483647.
// PingInterval keeps all 32 bits.
TEST_F(ParameterCatalogueTest, DecodesNumbersFromTheImage) {
    // The type follows the width: int up to two bytes, qint64 for four, quint64 for eight, so
    // every value stored data can hold decodes (an erased PingInterval, a negative correction).
    constexpr auto kInt = QMetaType::Int;
    constexpr auto kLong = QMetaType::LongLong;
    constexpr auto kULong = QMetaType::ULongLong;
    struct Case {
        const char* name;
        int address;
        std::initializer_list<uint8_t> bytes;
        QMetaType::Type type;
        const char* expected;
    } cases[] = {
        {"SerNum", 1, {0x01, 0x02, 0x03, 0x84}, kLong, "67305985"},
        {"SerNum", 1, {0x01, 0x02, 0x03, 0x04}, kLong, "67305985"},
        {"SerNum", 1, {0xFF, 0xFF, 0xFF, 0xFF}, kLong, "2147483647"},
        {"ManufacturingNumber", 110, {0x10, 0x00, 0x00, 0x80}, kLong, "16"},
        {"PartNumber", 200, {0x1F, 0xAF, 0x8A, 0xAB}, kLong, "730509087"},
        {"RangeCal", 5, {0xFE, 0xFF}, kInt, "-2"},
        {"RangeCal", 5, {0x01, 0x80}, kInt, "-32767"},
        {"RangeCal", 5, {0xFF, 0x7F}, kInt, "32767"},
        {"TemperatureCal", 7, {0x80}, kInt, "-128"},
        {"TemperatureCal", 7, {0x7F}, kInt, "127"},
        {"Range1", 73, {0xFE, 0xFF}, kInt, "65534"},
        {"ExtraCaptureEnableTime1", 8, {0xC8}, kInt, "200"},
        {"LockoutSpTemp1", 8, {0xC8}, kInt, "200"},
        {"PingInterval", 100, {0x90, 0xD0, 0x03, 0x00}, kLong, "250000"},
        {"PingInterval", 100, {0xFF, 0xFF, 0xFF, 0x7F}, kLong, "2147483647"},
        {"PingInterval", 100, {0x00, 0x00, 0x00, 0x80}, kLong, "2147483648"},
        {"PingInterval", 100, {0xFF, 0xFF, 0xFF, 0xFF}, kLong, "4294967295"}, // erased EEPROM
        {"pinginterval", 100, {0x01, 0x01, 0x00, 0x00}, kLong, "257"},
        {"SelfHeatingCorrections", 204, {0x05, 0xFB, 0, 0, 0, 0, 0, 0}, kULong, "64261"},
        {"SelfHeatingCorrections", 204, {0, 0, 0, 0x80, 0, 0, 0, 0}, kULong, "2147483648"},
        {"SelfHeatingCorrections", 204, {0, 0, 0, 0, 0, 0, 0, 0x01}, kULong, "72057594037927936"},
        {"SelfHeatingCorrections",
         204,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         kULong,
         "18374686479671623679"}, // all eight corrections negative
    };
    for (const Case& c : cases) {
        const auto image = Image(c.address, c.bytes);
        // The lookup takes the name as given, so the lower-case pinginterval case also checks
        // case-insensitive lookup during decoding.
        const QVariant v = GetParameterValueFromImage(catalogue, QLatin1String(c.name), image);
        EXPECT_EQ(v.typeId(), c.type) << c.name << " " << c.expected;
        // The text form of the decoded value is compared, so both the type and the exact number
        // must match.
        EXPECT_EQ(v.toString().toStdString(), c.expected) << c.name << " at " << c.address;
    }
}

// A width of 9 raises kOverflow instead of returning a value. With 8, bytes 1 to 8 decode in full
// to 0x0807060504030201 and the ninth byte is not read.
TEST_F(ParameterCatalogueTest, OnlyADescriptorWiderThanAnyNumberOverflows) {
    const auto image = Image(204, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    catalogue.item("SelfHeatingCorrections").SetByteCount(9);
    EXPECT_EQ(ErrorNumber(
                  [&] { GetParameterValueFromImage(catalogue, "SelfHeatingCorrections", image); }),
              ParameterErrors::kOverflow);
    catalogue.item("SelfHeatingCorrections").SetByteCount(8);
    EXPECT_EQ(GetParameterValueFromImage(catalogue, "SelfHeatingCorrections", image).toULongLong(),
              0x0807060504030201ULL);
}

// The description is the 32 bytes from 41 to 72, each becoming the character with the same code,
// so 0xE9 at 60 appears as U+00E9 at index 19. Nothing is trimmed, and byte 73 stays outside.
TEST_F(ParameterCatalogueTest, UserDescriptionIsAlwaysThirtyTwoCharactersUntrimmed) {
    std::array<uint8_t, 256> image{};
    const char text[] = "Tank 3";
    for (int i = 0; i < 6; ++i)
        image[41 + i] = static_cast<uint8_t>(text[i]);
    image[47] = ' ';
    image[60] = 0xE9; // an 8-bit character
    image[72] = 'Z';  // the last of the 32
    image[73] = 'Q';  // already the next parameter
    const QVariant v = GetParameterValueFromImage(catalogue, "UserDescrip", image);
    ASSERT_EQ(v.typeId(), QMetaType::QString);
    const QString s = v.toString();
    ASSERT_EQ(s.size(), 32);
    EXPECT_TRUE(s.startsWith("Tank 3 "));
    EXPECT_EQ(s[7], QChar(0)); // zero bytes stay as NUL characters
    EXPECT_EQ(s[19], QChar(0xE9));
    EXPECT_EQ(s[31], QChar('Z'));
}

// A read needs address plus width bytes: PingInterval at 100 with width 4 needs 104, and
// UserDescrip at 41 with width 32 needs 73. One byte fewer raises kSubscriptOutOfRange.
TEST_F(ParameterCatalogueTest, ShortImagesAndBadDescriptorsRaiseSubscriptErrors) {
    const std::vector<uint8_t> bytes(256, 0);
    auto numberFor = [&](const char* name, size_t size) {
        return ErrorNumber([&] {
            GetParameterValueFromImage(catalogue, QLatin1String(name),
                                       std::span<const uint8_t>(bytes.data(), size));
        });
    };
    EXPECT_EQ(numberFor("PingInterval", 103), ParameterErrors::kSubscriptOutOfRange);
    EXPECT_EQ(numberFor("PingInterval", 104), 0);
    EXPECT_EQ(numberFor("UserDescrip", 72), ParameterErrors::kSubscriptOutOfRange);
    EXPECT_EQ(numberFor("UserDescrip", 73), 0);
    EXPECT_EQ(numberFor("SerNum", 0), ParameterErrors::kSubscriptOutOfRange);
    // An unknown name raises a different error from a short image, even when the image is full
    // size.
    EXPECT_EQ(numberFor("NoSuchName", 256), ParameterErrors::kInvalidArgument);

    // An altered descriptor never reads outside the image.
    catalogue.item("IDTag").SetAddress(-1);
    EXPECT_EQ(numberFor("IDTag", 256), ParameterErrors::kSubscriptOutOfRange);
    catalogue.item("UserDescrip").SetByteCount(1000);
    EXPECT_EQ(numberFor("UserDescrip", 256), ParameterErrors::kSubscriptOutOfRange);
    // A negative width is refused like the other bad descriptors rather than read as an empty
    // field.
    catalogue.item("Hysteresis").SetByteCount(-5);
    EXPECT_EQ(numberFor("Hysteresis", 256), ParameterErrors::kSubscriptOutOfRange);
}

// The QByteArray overload decodes the same way. RangeCal at 5 with width 2 needs seven bytes, so a
// six-byte array fails.
TEST_F(ParameterCatalogueTest, ByteArrayImagesDecodeTheSame) {
    QByteArray image(256, '\0');
    image[5] = char(0xFE);
    image[6] = char(0xFF);
    EXPECT_EQ(GetParameterValueFromImage(catalogue, "RangeCal", image).toInt(), -2);
    EXPECT_EQ(ErrorNumber(
                  [&] { GetParameterValueFromImage(catalogue, "RangeCal", QByteArray(6, '\0')); }),
              ParameterErrors::kSubscriptOutOfRange);
}

// A one-byte entry shows [address]. A wider one shows [first:last] with last = address + width -
// 1, so Range1 at 73 gives [73:74]. The friendly name leads, and the value text follows " = "
// unchanged, including its own leading space.
TEST_F(ParameterCatalogueTest, TextLinesShowTheAddressOrAddressRange) {
    EXPECT_EQ(ParameterTextLine(catalogue.item("Range1"), " 7680"),
              "LinearModeRange1 [73:74] =  7680");
    EXPECT_EQ(ParameterTextLine(catalogue.item("SwitchMode"), "1"), "OutputMode [85] = 1");
    EXPECT_EQ(ParameterTextLine(catalogue.item("UserDescrip"), "x"), "UserDescription [41:72] = x");
    EXPECT_EQ(ParameterTextLine(catalogue.item("SelfHeatingCorrections"), "0"),
              "SelfHeatingCorrections [204:211] = 0");
    EXPECT_EQ(ParameterTextLine("SpThresh3Time", 17, 2, "5"), "SpThresh3Time [17:18] = 5");
}

} // namespace
