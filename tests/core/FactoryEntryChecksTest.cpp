// What the factory bench accepts from its boxes before anything goes to a sensor.

#include "core/LockoutConversion.h"
#include "core/RawCommand.h"
#include "core/RawEepromWrite.h"
#include "core/ThresholdSweep.h"

#include <gtest/gtest.h>

namespace {

// Title expected whenever a write's bytes would reach the ID tag at address 40. In the cases, 39
// with width 2 and 37 with width 4 get it, while 36 with width 4 (bytes 36 to 39) and 41 with
// width 2 are accepted.
const char* const kIdTagTitle = "You had to pick the ONE address that this doesn't cover";

// Each case is one call to CheckRawWrite, which yields either a write or a refusal, never both.
// The table fixes which refusal wins: with no sensor the sensor refusal comes first even at
// address 40, and at address 40 the ID-tag refusal comes before the negative data. Data limits
// follow the width: 255, 65535, and for 4 bytes the signed 32-bit top 2147483647, so 4294967295 is
// refused.
TEST(RawEepromWriteChecks, RefusalsComeInOrderAndNothingIsCutToAByte) {
    const struct {
        bool sensor;
        const char* address;
        const char* data;
        int width;
        const char* title; // nullptr: accepted
        // A null text leaves the refusal's text unchecked; only its title is compared.
        const char* text;
    } cases[] = {
        {false, "40", "-1", 1, "No Sensor Detected",
         "Return to the main screen and establish communication."},
        {true, "40", "-1", 1, kIdTagTitle,
         "This button does not support changing ID Tag (Address 40).Use the main form (up top) "
         "the change the ID Tag."},
        {true, "39", "1", 2, kIdTagTitle, nullptr},
        {true, "37", "1", 4, kIdTagTitle, nullptr},
        {true, "36", "1", 4, nullptr, nullptr},
        {true, "41", "1", 2, nullptr, nullptr},
        {true, "10", "-1", 1, "Negative Numbers Not Supported", "Data must be >= 0."},
        {true, "10", "256", 1, "Number Too Big", "Data must be <= 255."},
        {true, "10", "65536", 2, "Number Too Big", "Data must be <= 65535."},
        {true, "10", "2147483648", 4, "Number Too Big", "Data must be <= 2147483647."},
        {true, "255", "1", 2, "Incorect Address", "Address for 2 byte write must be 0-254."},
        {true, "253", "1", 4, "Incorect Address", "Address for 4 byte write must be 0-252."},
        // 296 is 40 in a byte: it must be refused as an address, not written to the ID tag.
        {true, "296", "1", 1, "Incorect Address", "Address for 1 byte write must be 0-255."},
        {true, "-1", "1", 1, "Incorect Address", "Address for 1 byte write must be 0-255."},
        {true, "", "1", 1, "Incorect Address", "Address for 1 byte write must be 0-255."},
        {true, "12.5", "1", 1, "Incorect Address", "Address for 1 byte write must be 0-255."},
        {true, "12", "1e2", 1, "Data Error", "Data must be a whole number."},
        {true, "12", "", 1, "Data Error", "Data must be a whole number."},
        {true, " 255 ", "255", 1, nullptr, nullptr},
        {true, "252", "4294967295", 4, "Number Too Big", "Data must be <= 2147483647."},
        {true, "0", "0", 4, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.data + " / " + std::to_string(c.width));
        const RawWriteCheck r = CheckRawWrite(c.sensor, QString::fromLatin1(c.address),
                                              QString::fromLatin1(c.data), c.width);
        if (!c.title) {
            ASSERT_TRUE(r.write);
            EXPECT_FALSE(r.refusal);
            // The accepted address must equal the trimmed text read as an integer, so the case "
            // 255 " expects 255.
            EXPECT_EQ(r.write->address, QString::fromLatin1(c.address).trimmed().toInt());
            EXPECT_EQ(r.write->data, QString::fromLatin1(c.data).toInt());
            continue;
        }
        ASSERT_TRUE(r.refusal);
        EXPECT_FALSE(r.write);
        EXPECT_EQ(r.refusal->title.toStdString(), c.title);
        if (c.text)
            EXPECT_EQ(r.refusal->text.toStdString(), c.text);
    }
}

// CheckRawRead returns true when it refuses and otherwise stores the parsed address through the
// pointer. Unlike writes, a read of address 40 is accepted. Reads are refused when their last byte
// lies past 255, such as 255 with width 2 or 253 with width 4 (bytes 253 to 256). Text that is not
// a number is refused, and so is 256.
TEST(RawEepromWriteChecks, ReadsTakeEveryAddressWhoseBytesExist) {
    int32_t address = -1;
    EXPECT_FALSE(CheckRawRead(QStringLiteral("255"), 1, &address));
    EXPECT_EQ(address, 255);
    EXPECT_FALSE(CheckRawRead(QStringLiteral("40"), 1, &address)) << "reading the tag is fine";
    EXPECT_TRUE(CheckRawRead(QStringLiteral("255"), 2, &address));
    EXPECT_TRUE(CheckRawRead(QStringLiteral("253"), 4, &address));
    EXPECT_TRUE(CheckRawRead(QStringLiteral("x"), 1, &address));
    EXPECT_TRUE(CheckRawRead(QStringLiteral("256"), 1, &address));
}

// LockoutTicks turns microseconds into timer ticks as microseconds times 1000 over nanoseconds per
// tick: 400 µs at 800 ns is 400000 / 800 = 500. The result must fit 0 to 65535, so 52428 µs at 800
// ns (65535 ticks) passes while 13108 µs at 200 ns (65540) is refused. A refusal comes back as
// message text instead of a count.
TEST(LockoutConversionTest, MicrosecondsBecomeTicksOfTheSensorsOwnTimer) {
    const struct {
        const char* us;
        int nsPerTick;
        int ticks; // -1: refused
    } cases[] = {
        {"400", 800, 500},   // 95 kHz
        {"400", 400, 1000},  // 150 kHz: twice the ticks for the same time
        {"400", 200, 2000},  // 210 kHz
        {"1470", 800, 1838}, // 1837.5 rounds up
        {"0", 800, 0},
        {"52428", 800, 65535},
        {"52429", 800, -1}, // one tick more than the
                            // field holds
        {"13108", 200, -1},
        {"-1", 800, -1},
        {"abc", 800, -1},
        {"", 800, -1},
        {"400", 0, -1}, // frequency unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.us) + " @ " + std::to_string(c.nsPerTick));
        const auto r = LockoutConversion::LockoutTicks(QString::fromLatin1(c.us), c.nsPerTick);
        if (c.ticks < 0) {
            ASSERT_TRUE(std::holds_alternative<QString>(r));
            // Matching "othing was sent" accepts the message whether it starts with a capital
            // letter or not.
            EXPECT_TRUE(std::get<QString>(r).contains(QStringLiteral("othing was sent")) ||
                        std::get<QString>(r).contains(QStringLiteral("must be a number")));
        } else {
            ASSERT_TRUE(std::holds_alternative<int32_t>(r)) << std::get<QString>(r).toStdString();
            EXPECT_EQ(std::get<int32_t>(r), c.ticks);
        }
    }
    // A read-back passes when it is within one tick of the value sent: for 500, both 499 and 501
    // pass and 498 does not.
    EXPECT_TRUE(LockoutConversion::LockoutReadBackPasses(500, 499));
    EXPECT_TRUE(LockoutConversion::LockoutReadBackPasses(500, 501));
    EXPECT_FALSE(LockoutConversion::LockoutReadBackPasses(500, 498));
}

// EnableTemperatureCount turns Celsius text into a one-byte count with the model's own conversion,
// rounded to the nearest count, as 153.45 to 153 and 127.9 to 128 show. A count outside 0 to 255
// is refused, so -50 °C gives 0 and 75 °C, which rounds to 256, fails.
TEST(LockoutConversionTest, EnableTemperatureUsesTheModelsConversion) {
    const struct {
        const char* celsius;
        bool lowVoltage;
        int count; // -1: refused
    } cases[] = {
        {"25", false, 153},                                          // 75 x 276.21 / 135 = 153.45
        {"25", true, 128},                                           // 75 / 0.58651 = 127.9
        {"-50", false, 0},  {"74.7", false, 255}, {"75", false, -1}, // count 256
        {"-51", false, -1}, {"100", true, -1}, // 150 / 0.58651 = 255.7 -> 256: refused
        {"x", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.celsius);
        const auto r =
            LockoutConversion::EnableTemperatureCount(QString::fromLatin1(c.celsius), c.lowVoltage);
        if (c.count < 0) {
            EXPECT_TRUE(std::holds_alternative<QString>(r));
        } else {
            ASSERT_TRUE(std::holds_alternative<int32_t>(r)) << std::get<QString>(r).toStdString();
            EXPECT_EQ(std::get<int32_t>(r), c.count);
        }
    }
}

// Parse takes a command either as one of a few case-sensitive names, so "status" fails, or as a
// number from 0 to 255. The id must be a number from 0 to 255 and may not be empty. Codes 103 and
// 126 expect no response.
TEST(RawCommandTest, NamedItemsAndNumbersAndTheirRanges) {
    const struct {
        const char* command;
        const char* id;
        int code; // -1: refused
        bool answered;
    } cases[] = {
        {"Status", "5", 3, true},      {"Write", "5", 103, false}, {"Read", "5", 104, true},
        {"Model&Ver", "5", 123, true}, {"117", "0", 117, true},    {"126", "5", 126, false},
        {"256", "5", -1, false},       {"status", "5", -1, false}, {"3", "256", -1, false},
        {"3", "", -1, false},          {"-3", "5", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " to " + c.id);
        const auto r = RawCommands::Parse(QString::fromLatin1(c.command), QString::fromLatin1(c.id),
                                          QStringLiteral("0"), QStringLiteral("0"));
        if (c.code < 0) {
            EXPECT_TRUE(std::holds_alternative<QString>(r));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<RawCommand>(r));
        EXPECT_EQ(std::get<RawCommand>(r).command, c.code);
        EXPECT_EQ(std::get<RawCommand>(r).ExpectsResponse(), c.answered);
    }
    // In a six-byte answer the range is bytes 2 and 3 with byte 3 high, here 0x13 * 256 + 0x5A =
    // 4954, and the temperature count is byte 4.
    const std::array<int, 6> answer = {5, 10, 0x5A, 0x13, 124, 200};
    EXPECT_EQ(RawCommands::BytesText(answer), QStringLiteral("5 10 90 19 124 200"));
    EXPECT_EQ(RawCommands::RangeOf(answer), 0x13 * 256 + 0x5A);
    EXPECT_EQ(RawCommands::TemperatureCountOf(answer), 124);
}

// NextNumber keeps the width of zero-padded text and widens it only on a carry, as 009 to 010 and
// 99 to 100 show. It gives nothing for text that is not plain digits. FileName joins base, number
// and extension with nothing between them.
TEST(ThresholdSweepTest, RunningNumbersKeepTheirWidthAndTheFileListsEveryEntry) {
    EXPECT_EQ(ThresholdSweep::NextNumber(QStringLiteral("009")), QStringLiteral("010"));
    EXPECT_EQ(ThresholdSweep::NextNumber(QStringLiteral("99")), QStringLiteral("100"));
    EXPECT_EQ(ThresholdSweep::NextNumber(QStringLiteral("7")), QStringLiteral("8"));
    EXPECT_FALSE(ThresholdSweep::NextNumber(QStringLiteral("a1")));
    EXPECT_FALSE(ThresholdSweep::NextNumber(QStringLiteral("-1")));
    EXPECT_EQ(ThresholdSweep::FileName(QStringLiteral("/tmp/unit"), QStringLiteral("007"),
                                       QStringLiteral(".txt")),
              QStringLiteral("/tmp/unit007.txt"));

    std::array<std::optional<QString>, ThresholdSweep::kEntries> ranges;
    ranges[0] = QStringLiteral("48.000");
    ranges[17] = QStringLiteral("0.000");
    // FileLines gives a first line and then one line per entry, entry i on line i + 1. Each entry
    // line shows its range, or "not measured" when the entry is empty.
    const QStringList lines = ThresholdSweep::FileLines(3, QStringLiteral("in."), ranges);
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[1], QStringLiteral("Thresh1 = 1 (1.25 V): 48.000"));
    EXPECT_EQ(lines[2], QStringLiteral("Thresh1 = 2 (1.41 V): not measured"));
    EXPECT_EQ(lines[18], QStringLiteral("Thresh1 = 18 (2.97 V): 0.000"));
}

} // namespace
