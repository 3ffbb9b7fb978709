// EEPROM image files as the factory types them: written to disk by hand and read back the way the
// factory window reads them.

#include "params/EepromImageFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Each Load writes the given bytes to a fresh file in the temporary folder and loads it with
// LoadEepromImageFile.
class EepromImageFileTest : public ::testing::Test {
protected:
    EepromImageLoad Load(const QByteArray& text) {
        // ++files gives image-1.txt, image-2.txt and so on, so no load in a test reuses a file.
        // QTemporaryDir removes the folder when the fixture is destroyed.
        const QString path = dir.filePath(QStringLiteral("image-%1.txt").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is opened without QIODevice::Text, so "\r\n" and bytes such as 0xE9 reach the
        // disk exactly as written.
        f.write(text);
        f.close();
        return LoadEepromImageFile(path);
    }

    QTemporaryDir dir;
    int files = 0;
};

// Finds the entry's position in ImageParameters() by an exact, case-sensitive name match. An
// unknown name records a failure and returns 0, so the calling test fails but keeps running.
size_t IndexOf(const char* property) {
    const auto parameters = ImageParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (QLatin1String(parameters[i].property) == QLatin1String(property))
            return i;
    ADD_FAILURE() << "no image entry for " << property;
    return 0;
}

// Every field defaults to empty, so a brace initializer may give only the leading fields, for
// example {{{"Range1", 2400}}}. numbers is keyed by property name, raw holds (address, value)
// pairs, and kept holds the values set aside by name.
struct Expected {
    std::vector<std::pair<const char*, int32_t>> numbers = {};
    std::optional<QString> description = {};
    std::vector<std::pair<int, int>> raw = {};
    QMap<QString, int32_t> kept = {};
};

// Everything the image gives is what was expected, and nothing else.
void ExpectGives(const EepromImage& image, const Expected& e) {
    // wanted starts as a default EepromImage with only the listed entries set, so every other
    // number and byte must equal its default.
    EepromImage wanted;
    for (const auto& number : e.numbers)
        wanted.numbers[IndexOf(number.first)] = number.second;
    wanted.userDescription = e.description;
    for (const auto& byte : e.raw)
        wanted.rawBytes[static_cast<size_t>(byte.first)] = static_cast<uint8_t>(byte.second);
    const auto parameters = ImageParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ(image.numbers[i], wanted.numbers[i]) << parameters[i].property;
    EXPECT_EQ(image.userDescription, wanted.userDescription);
    for (size_t a = 0; a < image.rawBytes.size(); ++a)
        EXPECT_EQ(image.rawBytes[a], wanted.rawBytes[a]) << "ADDRESS_" << a;
    EXPECT_EQ(image.kept, e.kept);
    // Kept entries do not count. For example, PingInterval plus raw bytes 0 and 255 gives 3.
    EXPECT_EQ(image.GivenCount(),
              static_cast<int>(e.numbers.size() + e.raw.size() + (e.description ? 1 : 0)));
}

TEST_F(EepromImageFileTest, AcceptedFilesGiveExactlyTheirValues) {
    // file is the whole file's text; expected is all the image may give.
    struct Case {
        const char* file;
        Expected expected;
    };
    // The file names are case-sensitive, while ADDRESS_ takes any case and leading zeros. The last
    // duplicate wins, and alias pairs such as Thresh1SP and SpThresh1 fill one entry. Spaces
    // inside a number and inside quoted text are dropped, and an empty description is still given.
    // "range1", the property name LockOutLp and SpStartTime give nothing. IDTag and
    // ManufacturingNumber go to kept.
    const Case cases[] = {
        {"Range1 = 2400   # span end\r\n", {{{"Range1", 2400}}}},
        {"UserDescription = \"Tank 3\teast\"\r\n", {{}, QStringLiteral("Tank3east")}},
        {"UserDescription=\"\"\r\n", {{}, QString()}},
        {"ADDRESS_17 = 5\r\n", {{}, {}, {{17, 5}}}},
        {"address_17 = 5\n", {{}, {}, {{17, 5}}}},
        {"AdDrEsS_017=5\n", {{}, {}, {{17, 5}}}},
        {"Hysteresis = 10\r\n", {{{"Hysteresis", 10}}}},
        {"Range1 = 100\r\nRange1 = 200\r\n", {{{"Range1", 200}}}},
        {"Thresh1SP = 4\nSpThresh1 = 3\n", {{{"SpThresh1", 3}}}},
        {"Thresh2TimeSP = 900\n", {{{"SpThresh2Time", 900}}}},
        {"Lockout = 700\n", {{{"LockOutLp", 700}}}},
        {"Range2\t=\t12 00\n", {{{"Range2", 1200}}}},
        {"RangeCal = -2\nTemperatureCal = -128\nSerNum = 2147483647\n",
         {{{"RangeCal", -2}, {"TemperatureCal", -128}, {"SerNum", 2147483647}}}},
        {"SwitchMode = 1\nBoxcarAvg = 0\n", {{{"SwitchMode", 1}, {"BoxcarAvg", 0}}}},
        // The same byte under its two meanings, given alike.
        {"ExtraCaptureEnableTime1 = 5\nLockoutSpTemp1 = 5\n",
         {{{"ExtraCaptureEnableTime1", 5}, {"LockoutSpTemp1", 5}}}},
        {"no equals sign here\n\n   \n# Range1 = 5\n", {}},
        {"range1 = 5\nLockOutLp = 5\nSpStartTime = 3\n", {}},
        {"IDTag = 7\nManufacturingNumber = 1234\n",
         {{},
          {},
          {},
          {{QStringLiteral("IDTag"), 7}, {QStringLiteral("ManufacturingNumber"), 1234}}}},
        {"PingInterval = 1 # fastest\r\nADDRESS_255 = 255\r\nADDRESS_0 = 0\r\n",
         {{{"PingInterval", 1}}, {}, {{0, 0}, {255, 255}}}},
        // What the fields hold on units in the field: an erased byte 24, an image taken with
        // pinging off, a description in Latin-1 (or the same saved as UTF-8), a DEL character.
        {"SelfHeatAdjDisabled = 255\r\nPingInterval = 0\r\n",
         {{{"SelfHeatAdjDisabled", 255}, {"PingInterval", 0}}}},
        {"UserDescription = \"Caf\xe9-\xb0"
         "C\"\r\n",
         {{}, QStringLiteral("Caf\u00e9-\u00b0C")}},
        {"UserDescription = \"Caf\xc3\xa9\"\r\n", {{}, QStringLiteral("Caf\u00e9")}},
        {"UserDescription = \"Tank\x7f\"\r\n", {{}, QStringLiteral("Tank\u007f")}},
    };
    // SCOPED_TRACE shows the failing file's text. A refused file stops that case with its error
    // text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const EepromImageLoad load = Load(c.file);
        ASSERT_FALSE(load.error) << load.error->text.toStdString();
        ASSERT_TRUE(load.image);
        ExpectGives(*load.image, c.expected);
    }
}

TEST_F(EepromImageFileTest, UnknownNamesAreIgnoredAndListed) {
    const EepromImageLoad load = Load("Hysteresis = 5\nrange1 = 5\nRnage1 = 6\nno equals\n");
    ASSERT_TRUE(load.image);
    EXPECT_EQ(load.ignored,
              QStringList({QStringLiteral("line 2: range1"), QStringLiteral("line 3: Rnage1")}));
}

TEST_F(EepromImageFileTest, OneBadLineAnywhereRefusesTheWholeFile) {
    // line is inserted into a three-line file. reason must appear after "line N: " in the error
    // text.
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"Range1 = abc", "Range1 = abc is not a whole number"},
        {"Range1 = 2.5", "Range1 = 2.5 is not a whole number"},
        {"Range1 =", "Range1 =  is not a whole number"},
        {"Range1 = \"2400\"", "Range1 = \"2400\" is not a whole number"},
        {"Range1 = 65536", "Range1 = 65536 is outside 0 to 65535"},
        {"Range2 = -1", "Range2 = -1 is outside 0 to 65535"},
        {"RangeCal = 32768", "RangeCal = 32768 is outside -32768 to 32767"},
        {"TemperatureCal = -129", "TemperatureCal = -129 is outside -128 to 127"},
        {"SerNum = 99999999999999999999", "SerNum = 99999999999999999999 is outside"},
        {"SerNum = -1", "SerNum = -1 is outside 0 to 2147483647"},
        {"Lockout = 70000", "Lockout = 70000 is outside 0 to 65535"},
        {"Thresh1 = 20", "Thresh1 = 20 is outside 0 to 19"},
        {"Thresh4SP = 25", "Thresh4SP = 25 is outside 0 to 19"},
        {"Hysteresis = 256", "Hysteresis = 256 is outside 0 to 255"},
        {"DigOuts = 32", "DigOuts = 32 is outside 0 to 31"},
        {"AverageLen = 16", "AverageLen = 16 is outside 0 to 15"},
        {"Xmit10V = 2", "Xmit10V = 2 must be 0 or 1"},
        {"SwitchMode = 2", "SwitchMode = 2 must be 0 or 1"},
        {"EnhancedCloseTargetCheck = -1", "EnhancedCloseTargetCheck = -1 must be 0 or 1"},
        {"IDTag = seven", "IDTag = seven is not a whole number"},
        {"UserDescription = Tank", "UserDescription needs its text in double quotes"},
        {"UserDescription = \"Tank", "UserDescription: the quoted text has no closing \""},
        {"UserDescription = \"", "UserDescription: the quoted text has no closing \""},
        {"UserDescription = \"123456789012345678901234567890123\"",
         "UserDescription has 33 characters; the sensor keeps 32"},
        {"UserDescription = \"5\xe2\x82\xac\"", "UserDescription may hold Latin-1 characters only"},
        {"SelfHeatAdjDisabled = 256", "SelfHeatAdjDisabled = 256 is outside 0 to 255"},
        {"ADDRESS_256 = 1", "ADDRESS_256 does not name an EEPROM address (0 to 255)"},
        {"ADDRESS_ = 1", "ADDRESS_ does not name an EEPROM address"},
        {"address_x1 = 1", "address_x1 does not name an EEPROM address"},
        {"ADDRESS_-1 = 1", "ADDRESS_-1 does not name an EEPROM address"},
        {"ADDRESS_99999999999 = 1", "ADDRESS_99999999999 does not name an EEPROM address"},
        {"ADDRESS_40 = 3", "ADDRESS_40 is the ID tag"},
        {"address_40 = 3", "address_40 is the ID tag"},
        {"ADDRESS_17 = 256", "ADDRESS_17 = 256 is outside 0 to 255"},
        {"ADDRESS_17 = -1", "ADDRESS_17 = -1 is outside 0 to 255"},
        {"ADDRESS_17 = five", "ADDRESS_17 = five is not a whole number"},
        // Line 1 of every file gives Range1 = 2400 (bytes 73 and 74).
        {"ADDRESS_74 = 9", "ADDRESS_74 writes EEPROM byte 74, which Range1 on line 1"},
        {"LockoutSpTemp2 = 5",
         "LockoutSpTemp2 writes EEPROM byte 9, which ExtraCaptureEnableTime2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line early, in the middle and last: it refuses the file wherever it stands.
        for (int at = 2; at <= 4; ++at) {
            QList<QByteArray> lines = {"Range1 = 2400", "ExtraCaptureEnableTime2 = 4 # note",
                                       "Hysteresis = 5"};
            lines.insert(at - 2 + 1, c.line);
            const EepromImageLoad load = Load(lines.join("\r\n") + "\r\n");
            EXPECT_FALSE(load.image);
            ASSERT_TRUE(load.error);
            EXPECT_EQ(load.error->title, kRefusedImageFileTitle);
            const QString expected = QStringLiteral("line %1: ").arg(at) + QLatin1String(c.reason);
            EXPECT_TRUE(load.error->text.contains(expected)) << load.error->text.toStdString();
            // Every refusal, whatever its reason, also says that nothing was programmed.
            EXPECT_TRUE(load.error->text.contains(QStringLiteral("nothing was programmed")));
        }
    }
}

TEST_F(EepromImageFileTest, EveryBadLineIsNamed) {
    const EepromImageLoad load = Load("Range1 = x\nHysteresis = 3\nADDRESS_300 = 1\n");
    ASSERT_TRUE(load.error);
    EXPECT_TRUE(load.error->text.contains(QStringLiteral("line 1: Range1 = x")));
    EXPECT_TRUE(load.error->text.contains(QStringLiteral("line 3: ADDRESS_300")));
    EXPECT_FALSE(load.error->text.contains(QStringLiteral("line 2")));
}

TEST_F(EepromImageFileTest, MissingFile) {
    const EepromImageLoad load = LoadEepromImageFile(dir.filePath(QStringLiteral("absent.txt")));
    EXPECT_FALSE(load.image);
    ASSERT_TRUE(load.error);
    // A missing file has its own title and text, not kRefusedImageFileTitle.
    EXPECT_EQ(load.error->title, QStringLiteral("Missing File"));
    EXPECT_EQ(load.error->text, QStringLiteral("File Not Found"));
}

TEST_F(EepromImageFileTest, AFolderIsRefusedAsUnreadable) {
    // The folder's own path exists but cannot be read as a file, so it is refused under the
    // refused-file title.
    const EepromImageLoad load = LoadEepromImageFile(dir.path());
    EXPECT_FALSE(load.image);
    ASSERT_TRUE(load.error);
    EXPECT_EQ(load.error->title, kRefusedImageFileTitle);
    EXPECT_TRUE(load.error->text.contains(QStringLiteral("could not be read")));
}

} // namespace
