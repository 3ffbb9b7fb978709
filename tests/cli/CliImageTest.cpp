// kesta-cli image load / dump against the simulated bus: what reached the sensor is read in the
// simulator's EEPROM, and the dump is compared with the simulator's own bytes.

#include "CliFixture.h"

#include "support/FileSizeLimit.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using CliImage = CliFixture;

const QString kFactoryCode = QStringLiteral("5206839174"); // the long-standing default

// EXPECT, not ASSERT, because the helper returns a value. The QFile closes when it goes out of
// scope, so the bytes are on disk before Run reads the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    // An unreadable or missing file gives empty bytes, which then fail any comparison with
    // expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(CliImage, LoadProgramsWhatTheFileGivesAndNothingElse) {
    StartBus();
    QTemporaryDir dir;
    // The file mixes what the parser must handle: a whole-line comment, a trailing comment, a
    // quoted value with a blank, a leading tab, a four-byte value, a raw address and a misspelled
    // name.
    const QString path = WriteFile(dir, "image.txt",
                                   "# bench image for tank 3\r\n"
                                   "Range1 = 2400      # 18.75 in\r\n"
                                   "UserDescription = \"Tank 3\"\r\n"
                                   "\tHysteresis=7\r\n"
                                   "PingInterval = 250000\r\n"
                                   "address_200 = 17\r\n"
                                   "Rnage2 = 5\r\n");
    const auto before = sim->Eeprom(1);
    sim->ResetCounters();
    const Result r = Run({"image", "load", path, "--id", "1", "--factory-code", kFactoryCode});
    ASSERT_EQ(r.code, 0) << Show(r);

    auto expected = before;
    // 2400 is stored low byte first: 2400 & 255 = 96 at 73, and 2400 >> 8 = 9 at 74.
    expected[73] = 2400 & 255;
    expected[74] = 2400 >> 8;
    const QByteArray description = "Tank3"; // blanks are dropped, also inside quotes
    // The description fills 32 bytes from address 41, padded with blanks after "Tank3".
    for (int i = 0; i < 32; ++i)
        expected[size_t(41 + i)] = uint8_t(i < description.size() ? description[i] : ' ');
    expected[90] = 7;
    expected[100] = 0x90; // 250000 = 0x0003D090
    expected[101] = 0xD0;
    expected[102] = 0x03;
    expected[103] = 0x00;
    expected[200] = 17;
    const auto after = sim->Eeprom(1);
    // All 256 bytes are compared, so a write to any address the file does not name fails the test.
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(after[size_t(a)], expected[size_t(a)]) << "EEPROM " << a;
    // Restarted before and after the load, as the factory window does it.
    EXPECT_EQ(sim->FramesReceived(119), 2);
    EXPECT_TRUE(r.out.contains("5 values from")) << Show(r);
    EXPECT_TRUE(r.out.contains("5 read back as written")) << Show(r);
    EXPECT_TRUE(r.err.contains("line 7: Rnage2")) << Show(r);
}

// Refused before anything reaches the sensor: no EEPROM write frame, the EEPROM as it was.
TEST_F(CliImage, RefusedLoadsWriteNothing) {
    // what names the case in the trace, and says is the text stderr must contain.
    struct Case {
        const char* what;
        QByteArray file;
        QStringList extra;  // after image load FILE --id 1
        QString storedCode; // Access/FactoryCode in the settings store (empty: the default)
        const char* says;
    } cases[] = {
        {"one bad line among good ones",
         "Range1 = 2400\r\nHysteresis = 7\r\nAverageLen = lots\r\nThresh1 = 9\r\n",
         {"--factory-code", kFactoryCode},
         {},
         "line 3: AverageLen = lots is not a whole number"},
        {"a value its field cannot hold",
         "Range1 = 2400\r\nHysteresis = 256\r\n",
         {"--factory-code", kFactoryCode},
         {},
         "line 2: Hysteresis = 256 is outside 0 to 255"},
        {"no factory code", "Hysteresis = 7\r\n", {}, {}, "--factory-code"},
        {"a wrong factory code",
         "Hysteresis = 7\r\n",
         {"--factory-code", "1234"},
         {},
         "factory code is not right"},
        {"the default code where the site stores its own",
         "Hysteresis = 7\r\n",
         {"--factory-code", kFactoryCode},
         "SITE42",
         "factory code is not right"},
        {"nothing to program",
         "# only a comment\r\nSomething = 3\r\n",
         {"--factory-code", kFactoryCode},
         {},
         "No values to program"},
    };
    // Each case gets a fresh bus and, where storedCode is set, a site code in the settings store
    // before the run; both are cleared again at the end of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartBus();
        if (!c.storedCode.isEmpty()) {
            QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
            s.setValue(QStringLiteral("Access/FactoryCode"), c.storedCode);
            s.sync();
        }
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "image.txt", c.file);
        const auto before = sim->Eeprom(1);
        sim->ResetCounters();
        // The case's extra arguments follow the file and --id 1.
        const Result r = Run(QStringList{"image", "load", path, "--id", "1"} + c.extra);
        EXPECT_EQ(r.code, 2) << Show(r);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << Show(r);
        EXPECT_EQ(sim->FramesReceived(103), 0);
        EXPECT_EQ(sim->FramesReceived(-1), 0) << "the port is not even opened";
        EXPECT_EQ(sim->Eeprom(1), before);
        TestEnvironment::ClearSettings();
        sim.reset();
    }
}

// The site stores SITE42 and the tool is given "site42", so the code is matched regardless of
// letter case. Once a site code is stored, the default code is refused, as
// RefusedLoadsWriteNothing checks.
TEST_F(CliImage, TheSitesStoredFactoryCodeIsTheOneAccepted) {
    StartBus();
    {
        QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
        s.setValue(QStringLiteral("Access/FactoryCode"), QStringLiteral("SITE42"));
        s.sync();
    }
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "image.txt", "Hysteresis = 9\r\n");
    const Result r = Run({"image", "load", path, "--id", "1", "--factory-code", "site42"});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_EQ(sim->Eeprom(1)[90], 9);
}

TEST_F(CliImage, AValueThatDoesNotTakeIsNamedAndExitCodeOne) {
    StartBus();
    // With the fault set, byte 90 keeps its value whatever is written, so Hysteresis cannot
    // verify.
    ASSERT_FALSE(sim->Control("fault 1 stuck 100% 90").startsWith("error"));
    const int held = sim->Eeprom(1)[90];
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "image.txt", "Hysteresis = 9\r\nRange1 = 2400\r\n");
    const Result r = Run({"image", "load", path, "--id", "1", "--factory-code", kFactoryCode});
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("Hysteresis did not take: wrote 9, sensor holds %1").arg(held)))
        << Show(r);
    EXPECT_TRUE(r.err.contains("1 of 2 values did not verify")) << Show(r);
    EXPECT_TRUE(r.out.contains("1 read back as written")) << Show(r);
    // Range1 is still written and verified after Hysteresis fails: one value that does not take
    // does not stop the others.
    EXPECT_EQ(Word(1, 73), 2400);
}

TEST_F(CliImage, DumpHoldsEveryLabelAndTheSensorsBytes) {
    StartBus();
    // Bytes of their own where no label reaches, and a description.
    sim->SetEepromByte(1, 25, 99);
    sim->SetEepromByte(1, 97, 201);
    sim->SetEepromByte(1, 255, 7);
    for (int i = 0; i < 5; ++i)
        sim->SetEepromByte(1, 41 + i, uint8_t("Pit 4"[i]));
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.txt");
    const Result r = Run({"image", "dump", path, "--id", "1"});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_TRUE(r.out.contains("EEPROM dump of ID Tag 1 saved to")) << Show(r);

    const QByteArray bytes = FileBytes(path);
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    // The file ends with CRLF, so splitting leaves one empty string at the end.
    lines.removeLast(); // the nothing after the last line end
    // 199 lines: the header, 53 labels (indices 1 to 53, as Address_0 sits at index 54) and 145
    // Address_ lines.
    ASSERT_EQ(lines.size(), 199);
    EXPECT_EQ(lines.first(), "FirmwareVariable_(EEPROM Address(es)) Value");

    const auto e = sim->Eeprom(1);
    auto word = [&](int a) { return e[size_t(a)] + 256 * e[size_t(a + 1)]; };
    // The top bit of the high word is masked off: if word(3) were 0x8001, it would add 1 × 65536
    // to word(1).
    const uint32_t serial = uint32_t(word(1)) + 65536u * uint32_t(word(3) & 0x7FFF);
    // Firmware 72: bytes 8 to 10 are the extra capture enable times.
    const QStringList named = {
        QStringLiteral("SerNum(1-4) %1").arg(serial),
        QStringLiteral("ExtraCaptureEnableTime1(8) %1").arg(e[8]),
        QStringLiteral("ExtraCaptureEnableTime3(10) %1").arg(e[10]),
        QStringLiteral("CalVal10V(22-23) %1").arg(word(22)),
        QStringLiteral("Long Ping Lockout(28-29) %1").arg(word(28)),
        QStringLiteral("IDTag(40) 1"),
        QStringLiteral("UserDescrip(41-72) \"Pit 4\""),
        QStringLiteral("(Linear)Range1(73-74) %1").arg(word(73)),
        QStringLiteral("(Linear)mV_or_uA2(79-80) %1").arg(word(79)),
        QStringLiteral("ManualTemperature(96) %1").arg(e[96]),
        QStringLiteral("PingInterval(100-103) %1").arg(word(100) + 65536 * (word(102) & 0x7FFF)),
        QStringLiteral("CommNoiseWait10Usec(116) %1").arg(e[116]),
    };
    for (const QString& line : named)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // This label must be absent from the dump for this sensor's firmware.
    EXPECT_TRUE(lines.filter("LockoutSpTemp").isEmpty());

    const QStringList raw = lines.filter(QRegularExpression("^Address_"));
    // 145 of the 256 addresses are listed raw.
    ASSERT_EQ(raw.size(), 145);
    for (const QString& line : raw) {
        // mid(8) drops the eight characters of "Address_", leaving the address and its value.
        const QStringList parts = line.mid(8).split(' ');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        EXPECT_EQ(parts[1].toInt(), e[size_t(parts[0].toInt())]) << line.toStdString();
    }
    // The trailing blank stops a prefix such as "Address_25 " from also matching "Address_255 7".
    for (const char* line : {"Address_0 ", "Address_25 99", "Address_26 ", "Address_89 ",
                             "Address_97 201", "Address_117 ", "Address_255 7"})
        EXPECT_EQ(raw.filter(QRegularExpression("^" + QRegularExpression::escape(line))).size(), 1)
            << line;
    // The header and the labels come first, the addresses last.
    EXPECT_TRUE(lines.at(54).startsWith("Address_0 "));
}

// A disk that fills up leaves the file that was there: the EEPROM dump, and the byte table of
// `dump --out`, both small enough to sit in the write buffer until the file is closed.
TEST_F(CliImage, AFullDiskKeepsTheOldFileAndIsNotReportedSaved) {
    // "@" marks where the dump file's path goes in each command.
    const QList<QStringList> commands = {
        {"image", "dump", "@", "--id", "1"},
        {"dump", "--id", "1", "--out", "@"},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        StartBus();
        QTemporaryDir dir;
        const QByteArray old = "an older dump\r\n";
        const QString path = WriteFile(dir, "dump.txt", old);
        QStringList args = command;
        // The anchored pattern replaces only an argument that is exactly "@".
        args.replaceInStrings(QRegularExpression("^@$"), path);
        Result r;
        {
            // The limit lives in this block, so it is held only while the tool runs, and is gone
            // before the file is read back.
            FileSizeLimit full(1024);
            ASSERT_TRUE(full.Set());
            r = Run(args);
        }
        EXPECT_EQ(r.code, 2) << Show(r);
        EXPECT_FALSE(r.out.contains("saved")) << Show(r);
        EXPECT_FALSE(r.err.contains("written to")) << Show(r);
        // The old bytes must be intact: a failed write must not truncate or replace the file.
        EXPECT_EQ(FileBytes(path), old);
        sim.reset();
    }
}

} // namespace
