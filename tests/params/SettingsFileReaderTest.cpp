/*
 * Drives the settings-file reader end to end. Each test writes files to a scratch folder, calls
 * RecallSettingsFile with the on-line unit's model, and checks the SettingsRecall it returns: the
 * detected format, the model read from the file, the error title and text, and the list of
 * address/value pairs to apply. Line parsing is checked first through GetSettingAddress and
 * GetSettingValue, then the labelled Format 1 layout, a write-then-read round trip through the
 * writer, the older positional layout, and files that are no settings files at all. Num and Text
 * build expected RecalledSetting values so comparisons run on whole lists, order included.
 */
#include "params/SettingsFileReader.h"
#include "params/ModelCompatibility.h"
#include "params/SettingsFileWriter.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Returns the scratch folder under the test root and creates it on each call, so any test can
// write files without setting the folder up first; mkpath also succeeds when the folder already
// exists.
QString Folder() {
    const QString folder = TestEnvironment::Root() + QStringLiteral("/settings-reader");
    QDir().mkpath(folder);
    return folder;
}

// Files as users have them: written by hand or by older versions, so the test writes raw bytes.
QString WriteRaw(const QString& name, const QStringList& lines, const char* lineEnd = "\r\n") {
    // Each line is converted to Latin-1 and followed by lineEnd, so the last line ends with it
    // too. Truncating first means an earlier, longer file of the same name leaves nothing behind.
    const QString path = Folder() + '/' + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QString& l : lines)
        f.write(l.toLatin1() + lineEnd);
    return path;
}

// Builds a numeric setting with only address and number set, so isText and text keep the defaults
// of a fresh RecalledSetting and list comparison matches the reader's output.
RecalledSetting Num(int address, int32_t value) {
    RecalledSetting s;
    s.address = address;
    s.value.number = value;
    return s;
}

// Builds a text setting; in these tests only the user description at address 41 comes back this
// way.
RecalledSetting Text(int address, const QString& value) {
    RecalledSetting s;
    s.address = address;
    s.value.isText = true;
    s.value.text = value;
    return s;
}

// The on-line model for Format 1 tests; it equals the "Model = RQ42A" the files carry, so only
// deliberate mismatches fail the model check.
const QString kFormat1Model = QStringLiteral("RQ42A");

// --- Line parsing ---------------------------------------------------------------------------

TEST(SettingsFileReader, GetSettingAddress) {
    // Each line maps to the first address inside its brackets, or to -1. Bit fields of byte 88 get
    // addresses above 256: 88.0 is 257, 88.1 is 258, 88.4 is 260, and the two-bit mid zone
    // 88.2:88.3 takes 259, the address of its lower bit. A whole-byte [88] stays 88, and ranges
    // such as [73:74] give their first address. Brackets that are missing, reversed, empty or hold
    // letters give -1.
    struct Case {
        const char* line;
        int address;
    } cases[] = {
        {"SwitchModeNoEchoOutput [88.0] = 0", 257},
        {">FarSetpoint [88.1] = 1", 258},
        {"MidZone [88.2:88.3] = 2", 259},
        {"<CloseSetpoint [88.4] = 1", 260},
        {"ManualBlanking [261] = 1", 261},
        {"LinearModeRange1 [73:74] = 2400", 73},
        {"PingInterval [100:103] = 250000", 100},
        {"OutputMode [85] = 1", 85},
        {"UserDescription [41:72] = a:b", 41},
        {"DigitalOutputs [88] = 3", 88},
        {"PartNumber = 730862-623", -1},
        {"Open [85 = 1", -1},
        {"Close 85] = 1", -1},
        {"Swapped ]85[ = 1", -1},
        {"Letters [abc] = 1", -1},
        {"Empty [] = 1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSettingAddress(QLatin1String(c.line)), c.address) << c.line;
}

TEST(SettingsFileReader, GetSettingValue) {
    // The QVariant's type selects what the loop compares: a QString means a text result is
    // expected, an int a numeric one. Text is everything after the first "=", trimmed, so "a = b"
    // survives whole. Numbers must be whole and fit in 32 bits: 2147483647 passes, while
    // 2147483648, letters, a decimal point, an empty value or a missing "=" give -1000. A
    // description line without "=" comes back as the text "-1000".
    struct Case {
        const char* line;
        QVariant value; // QString for text values, int otherwise
    } cases[] = {
        {"UserDescription [41:72] =   Tank 3  ", QStringLiteral("Tank 3")},
        {"UserDescription [41:72] = a = b", QStringLiteral("a = b")},
        {"UserDescription [41:72] =", QString()},
        {"UserDescription [41:72]", QStringLiteral("-1000")},
        {"MidZone [88.2:88.3] = 2", 2},
        {"Hysteresis [90] =  12 ", 12},
        {"Hysteresis [90] = abc", -1000},
        {"Hysteresis [90] = 1.5", -1000},
        {"Hysteresis [90] = ", -1000},
        {"Hysteresis [90] 12", -1000},
        {"RangeCal [5:6] = -2", -2},
        {"PingInterval [100:103] = 2147483647", 2147483647},
        {"PingInterval [100:103] = 2147483648", -1000},
        {"PingInterval [100:103] = 99999999999", -1000},
    };
    for (const Case& c : cases) {
        const SettingValue v = GetSettingValue(QLatin1String(c.line));
        if (c.value.typeId() == QMetaType::QString) {
            EXPECT_TRUE(v.isText) << c.line;
            EXPECT_EQ(v.text, c.value.toString()) << c.line;
        } else {
            EXPECT_FALSE(v.isText) << c.line;
            EXPECT_EQ(v.number, c.value.toInt()) << c.line;
        }
        // Missing() is true exactly for the -1000 result, whether it comes as a number or as the
        // text "-1000"; an empty description after "=" is not missing.
        EXPECT_EQ(v.Missing(), c.value.toString() == "-1000") << c.line;
    }
}

// --- Format 1 ------------------------------------------------------------------------------

TEST(SettingsFileReader, SecondLineFormatMarkerAlwaysTakesTheFormat1Reader) {
    // Everything after the marker would stop or confuse the positional reader: an empty line, a
    // line without "=", and a third line that is not a model.
    const QString path =
        WriteRaw("marker.txt", {"C:\\x.txt, Settings file for T Sensors", "SettingsFormat = 1", "",
                                "no equals here", "Model = RQ42A", "Hysteresis [90] = 7"});
    // Only the last line carries an address in brackets, so it yields the single setting. The
    // model is still found, even though its "Model =" line sits two lines lower than usual.
    const SettingsRecall r = RecallSettingsFile(path, kFormat1Model);
    EXPECT_EQ(r.format, SettingsFileFormat::Format1);
    EXPECT_FALSE(r.error.has_value());
    EXPECT_EQ(r.fileModel, "RQ42A");
    EXPECT_EQ(r.settings, QList<RecalledSetting>{Num(90, 7)});
}

TEST(SettingsFileReader, Format1LinesBecomeAddressValuePairsInFileOrder) {
    // Header lines without brackets (SoftwareVersion, Model, Stray) and the line with a letter in
    // brackets give no setting. The mid zone comes back as 259, the range under its first address
    // 73, and the description trimmed.
    const QString path = WriteRaw(
        "pairs.txt", {"header", "SettingsFormat = 1", "SoftwareVersion = 1", "Model = RQ42A",
                      "MidZone [88.2:88.3] = 2", "LinearModeRange1 [73:74] = 2400",
                      "UserDescription [41:72] =   Tank 3  ", "Hysteresis [90] = five",
                      "EnableErrorReport [21] = 1", "DigitalOutputs [88] = 3", "Stray = 5",
                      "Broken [x] = 4", "NoEchoTimeout [93] = 12", "ManualBlanking [261] = 1"});
    const SettingsRecall r = RecallSettingsFile(path, kFormat1Model);
    ASSERT_FALSE(r.error.has_value());
    // The unreadable hysteresis and the addresses the window does not take (21, 88) are skipped
    // one by one; the lines after them still count.
    const QList<RecalledSetting> expected = {Num(259, 2), Num(73, 2400), Text(41, "Tank 3"),
                                             Num(93, 12), Num(261, 1)};
    EXPECT_EQ(r.settings, expected);
}

TEST(SettingsFileReader, Format1StopsWithTheExactMessages) {
    // Each case stops the recall. A lowercase "model" label is not taken as the model, and "RQ43A"
    // or "Unknown" against the on-line RQ42A fail the compatibility check. A stopped recall keeps
    // the Format1 format but returns no settings, so nothing is partly applied.
    struct Case {
        const char* name;
        QStringList lines;
        const char* title;
        const char* text;
    } cases[] = {
        {"nomodel.txt",
         {"header", "SettingsFormat = 1", "model = RQ42A", "Hysteresis [90] = 7"},
         "File Problem",
         "Recalled file was not a proper settings file. Sensor model was not found. Recalling of "
         "settings will be terminated."},
        {"othermodel.txt",
         {"header", "SettingsFormat = 1", "Model = RQ43A", "Hysteresis [90] = 7"},
         "Incompatible File",
         "The selected file's model is not compatible with the on-line unit; a like-model file "
         "must be recalled."},
        {"unknownmodel.txt",
         {"header", "SettingsFormat = 1", "Model = Unknown", "Hysteresis [90] = 7"},
         "Incompatible File",
         "The selected file's model is not compatible with the on-line unit; a like-model file "
         "must be recalled."},
    };
    for (const Case& c : cases) {
        const SettingsRecall r = RecallSettingsFile(WriteRaw(c.name, c.lines), kFormat1Model);
        EXPECT_EQ(r.format, SettingsFileFormat::Format1) << c.name;
        ASSERT_TRUE(r.error.has_value()) << c.name;
        EXPECT_EQ(r.error->title, QLatin1String(c.title)) << c.name;
        EXPECT_EQ(r.error->text, QLatin1String(c.text)) << c.name;
        EXPECT_TRUE(r.settings.isEmpty()) << c.name;
    }
}

TEST(SettingsFileReader, MissingOrEmptyFileIsAFileProblemNotACrash) {
    const QString empty = WriteRaw("empty.txt", {});
    // The three paths are a name that does not exist, a zero-byte file, and the folder itself.
    // Each comes back as Unreadable with a "File Problem" whose text names the path, so the user
    // can tell which file failed.
    for (const QString& path : {Folder() + "/does-not-exist.txt", empty, Folder()}) {
        const SettingsRecall r = RecallSettingsFile(path, kFormat1Model);
        EXPECT_EQ(r.format, SettingsFileFormat::Unreadable) << path.toStdString();
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->title, "File Problem");
        EXPECT_TRUE(r.error->text.contains(path));
        EXPECT_TRUE(r.settings.isEmpty());
    }
    // Called directly, the Format 1 reader also reports an error for a missing file instead of
    // returning an empty result.
    EXPECT_TRUE(RecallSettingsFormat1(Folder() + "/does-not-exist.txt", kFormat1Model).error);
}

TEST(SettingsFileReader, AnyLineEndsAreRead) {
    // CR LF, LF alone and CR alone must all split into the same lines. The failure output shows
    // the line end in hex, since CR and LF do not print.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const QString path = WriteRaw("ends.txt",
                                      {"h", "SettingsFormat = 1", "Model = RQ42A",
                                       "TriggerMode [94] = 1", "TempComp [95] = 0"},
                                      end);
        const SettingsRecall r = RecallSettingsFile(path, kFormat1Model);
        const QList<RecalledSetting> expected = {Num(94, 1), Num(95, 0)};
        EXPECT_EQ(r.settings, expected) << QByteArray(end).toHex().toStdString();
    }
}

// --- Write, then read back ------------------------------------------------------------------

SettingsFileData EveryLine(int sensorCode, int firmware, const QString& model) {
    // Every field the writer reads gets a distinct value, so each written line can be traced to
    // its address. Sensor code, firmware and model come from the caller because they decide which
    // optional lines appear. digitalOutputs splits as bit 4 = 0, bits 3..2 = 3, bit 1 = 0 and bit
    // 0 = 1, which come back at 260, 259, 258 and 257.
    SettingsFileData d;
    d.firmwareVersion = firmware;
    d.sensorCode = sensorCode;
    d.userModelName = model;
    d.storedPartNumber = 730862623;
    d.serialNumber = 42;
    d.idTag = 3;
    d.switchMode = true;
    d.range1 = 2400;
    d.range2 = 19968;
    d.output1 = 4000;
    d.output2 = 20000;
    d.noEchoOutput = 20500;
    d.closeSetpoint = 1024;
    d.farSetpoint = 8192;
    d.digitalOutputs = 0b01101; // close off, mid zone 3, far off, no echo on
    d.userMaxRange = 15000;
    d.hysteresisText = "5";
    d.pingInterval = 250000;
    d.averageTypePosition = 1;
    d.averageLength = 3;
    d.noEchoTimeoutText = "10";
    d.triggerModePosition = 1;
    d.manualTemperatureCompensation = true;
    d.manualPresetTemperature = 143;
    d.userDescription = "Tank 3";
    d.selfHeatingCorrectionShown = true;
    d.selfHeatingCorrectionTicked = false;
    d.minSensingRangeShown = true;
    d.minSensingRangeState = 1;
    d.ledMode = 2;
    d.transformerPower = 1;
    d.masterSlave = 3;
    d.enableErrorReport = 1;
    d.lockoutEnableTemperature = 77;
    d.shortPingBlankingShown = true;
    d.shortPingBlankingTimes = {11, 21, 31};
    d.shortPingThresholdsShown = true;
    d.shortPingThresholds = {12, 13, 14, 15};
    d.shortPingSwitchTimes = {1500, 1700, 1900};
    d.shortPingGainSwitchTimeShown = true;
    d.shortPingGainSwitchTime = 11700;
    d.shortPingEndOfDetectionShown = true;
    d.shortPingEndOfDetectionIndex = 108;
    d.longPingBlankingShown = true;
    d.longPingBlankingTime = 2800;
    d.longPingThresholdsShown = true;
    d.longPingThresholds = {30, 31, 32, 33};
    d.longPingSwitchTimes = {3400, 3600, 3800};
    d.longPingGainSwitchTimeShown = true;
    d.longPingGainSwitchTime = 12500;
    d.manualBlankingShown = true;
    d.manualBlankingState = 1;
    return d;
}

// What EveryLine must come back as, address by address, typed apart from the writer.
QMap<int, QVariant> EveryLineValues() {
    // Addresses 21 and 88 are absent. The reader drops EnableErrorReport [21], and byte 88 is
    // written only as its bit fields, which return at 257 to 260. Flags return as 1 or 0: the
    // unticked self-heating box gives 24 = 1, and manual temperature compensation gives 95 = 1.
    // averageTypePosition 1 lands on 92 and averageLength 3 on 91.
    return {
        {8, 11},       {9, 21},        {10, 31},     {11, 12},    {12, 13},     {13, 14},
        {14, 15},      {15, 1500},     {17, 1700},   {19, 1900},  {24, 1},      {28, 2800},
        {30, 30},      {31, 31},       {32, 32},     {33, 33},    {34, 3400},   {36, 3600},
        {38, 3800},    {41, "Tank 3"}, {73, 2400},   {75, 19968}, {77, 4000},   {79, 20000},
        {81, 1024},    {83, 8192},     {85, 1},      {86, 20500}, {90, 5},      {91, 3},
        {92, 1},       {93, 10},       {94, 1},      {95, 1},     {96, 143},    {98, 15000},
        {100, 250000}, {105, 1},       {107, 77},    {108, 108},  {117, 11700}, {120, 2},
        {121, 1},      {122, 3},       {125, 12500}, {257, 1},    {258, 0},     {259, 3},
        {260, 0},      {261, 1},
    };
}

TEST(SettingsFileReader, RoundTripGivesBackEveryAcceptedAddress) {
    // No one sensor has all of them: 120 to 122 need firmware 60, 107 an older 102 or 142, 261
    // the manual-blanking models.
    struct Case {
        int sensorCode;
        int firmware;
        const char* model;
        // Addresses the writer leaves out for that sensor code and firmware; they are removed from
        // the expected map before comparing.
        std::initializer_list<int> notWritten;
    } cases[] = {
        {102, 60, "RQ42A", {107, 261}},
        {102, 12, "RQ42", {120, 121, 122, 261}},
        {101, 7, "RQ43", {107, 120, 121, 122}},
    };
    for (const Case& c : cases) {
        const QString path = Folder() + "/roundtrip.txt";
        const SettingsFileData d = EveryLine(c.sensorCode, c.firmware, c.model);
        // The same path is overwritten on each case, so each read sees only the file just written
        // for that case.
        ASSERT_TRUE(WriteSettingsFile(path, SettingsFileLines(d, path, "T", "1")));
        const SettingsRecall r = RecallSettingsFile(path, c.model);
        ASSERT_FALSE(r.error.has_value()) << c.model;
        EXPECT_EQ(r.format, SettingsFileFormat::Format1);

        QMap<int, QVariant> expected = EveryLineValues();
        for (int a : c.notWritten)
            expected.remove(a);
        QMap<int, QVariant> got;
        for (const RecalledSetting& s : r.settings) {
            // A map silently overwrites a repeated key, so a duplicate address is flagged here
            // before it is stored.
            EXPECT_FALSE(got.contains(s.address)) << "twice: " << s.address;
            got[s.address] = s.value.isText ? QVariant(s.value.text) : QVariant(s.value.number);
        }
        // Key lists are compared first, so a missing or extra address fails even when every shared
        // value is right. Values are then compared as strings, so an int and a QString holding the
        // same digits count as equal.
        EXPECT_EQ(got.keys(), expected.keys()) << c.model;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(got.value(it.key()).toString(), it.value().toString())
                << c.model << " address " << it.key();
    }
}

// --- Positional files ----------------------------------------------------------------------

QStringList LegacyLines() {
    return {"Settings for tank 3", "Version = 2.1",     "Firmware = 5",       "Model = 95",
            "Serial = 1234",       "SwitchMode = True", "Range1 = 2400",      "Range2 = 19968",
            "Output1 = 1000",      "Output2 = 10000",   "NoEcho = 10250",     "Close = 1024",
            "Far = 8192",          "MaxRange = 15000",  "Hysteresis = 5",     "Rate = 250000",
            "AvgType = False",     "AvgLen = 3",        "Timeout = 10",       "Trigger = 1",
            "TempComp = True",     "Preset = 143",      "Descrip =  Tank 3 ", "SelfHeat = 0"};
}

TEST(SettingsFileReader, LegacyFileIsAppliedByPosition) {
    // Stored model "95" is reported as X-510/95 and matches the on-line unit. The 19 settings
    // follow the line order from index 5: SwitchMode True becomes 85 = 1, AvgType False becomes 92
    // = 0, TempComp True becomes 95 = 1, and the description is trimmed to "Tank 3". NoEcho at
    // index 10 lands on 86, between the outputs and the setpoints.
    const SettingsRecall r = RecallSettingsFile(WriteRaw("legacy.txt", LegacyLines()), "X-510/95");
    EXPECT_EQ(r.format, SettingsFileFormat::Legacy);
    EXPECT_EQ(r.fileModel, "X-510/95");
    ASSERT_FALSE(r.error.has_value());
    const QList<RecalledSetting> expected = {
        Num(85, 1),       Num(73, 2400), Num(75, 19968),     Num(77, 1000),  Num(79, 10000),
        Num(86, 10250),   Num(81, 1024), Num(83, 8192),      Num(98, 15000), Num(90, 5),
        Num(100, 250000), Num(92, 0),    Num(91, 3),         Num(93, 10),    Num(94, 1),
        Num(95, 1),       Num(96, 143),  Text(41, "Tank 3"), Num(24, 0)};
    EXPECT_EQ(r.settings, expected);
}

TEST(SettingsFileReader, LegacyReadingStopsAtALineWithoutAValue) {
    struct Case {
        // Worked cases: stopAt 10 keeps indices 5 to 9, five settings; stopAt 6 keeps only index
        // 5; stopAt 5 keeps none. An empty line and a line with text but no "=" both stop reading
        // without an error, and what was read before is kept.
        int stopAt; // index into LegacyLines() replaced by a line without "="
        qsizetype applied;
    } cases[] = {{10, 5}, {6, 1}, {5, 0}};
    for (const Case& c : cases) {
        for (const char* stopLine : {"", "Close setpoint 1024"}) {
            QStringList lines = LegacyLines();
            lines[c.stopAt] = QLatin1String(stopLine);
            const SettingsRecall r =
                RecallSettingsFile(WriteRaw("legacystop.txt", lines), "X-510/95");
            ASSERT_FALSE(r.error.has_value());
            EXPECT_EQ(r.settings.size(), c.applied) << c.stopAt;
        }
    }
    // A stop before the model leaves no model: the file is not taken for another model's, it is
    // no settings file.
    QStringList lines = LegacyLines();
    // Index 2 is the firmware line, which comes before the model at index 3.
    lines[2] = QString();
    const SettingsRecall r = RecallSettingsFile(WriteRaw("legacynomodel.txt", lines), "X-510/95");
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->title, "File Problem");
    EXPECT_TRUE(r.error->text.startsWith("The file is not a settings file"));
}

TEST(SettingsFileReader, LegacyModelsAndTheirMessage) {
    // The stored text goes through LegacyModelName before the compatibility check. 15010 becomes
    // X-510/150 and fits; 15020 becomes X-511/140, which fits nothing, itself included. Names
    // already in file-model form, such as RQ43 or Trivane/V-95, are checked as they stand.
    struct Case {
        const char* stored;
        const char* online;
        bool compatible;
    } cases[] = {
        {"95", "X-510/95", true},     {"210", "X-510/210", true},
        {"15010", "X-510/150", true}, {"15020", "X-511/140", false}, // no row for that model
        {"95", "X-510/210", false},   {"95", "RQ43", false},
        {"RQ43", "RQ43", true},       {"Trivane/V-95", "X-510/95", true},
    };
    for (const Case& c : cases) {
        QStringList lines = LegacyLines();
        lines[3] = QStringLiteral("Model = ") + QLatin1String(c.stored);
        const SettingsRecall r = RecallSettingsFile(WriteRaw("legacymodel.txt", lines), c.online);
        EXPECT_EQ(r.format, SettingsFileFormat::Legacy);
        EXPECT_EQ(r.error.has_value(), !c.compatible) << c.stored << " / " << c.online;
        if (c.compatible) {
            EXPECT_FALSE(r.settings.isEmpty());
            continue;
        }
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->title, "Incompatible File");
        // This legacy message differs from the Format 1 one only by a full stop where that one has
        // a semicolon, so the exact text is pinned here.
        EXPECT_EQ(r.error->text, "The selected file's model is not compatible with the on-line "
                                 "unit. A like-model file must be recalled.");
        EXPECT_TRUE(r.settings.isEmpty());
    }
}

TEST(SettingsFileReader, LegacyModelNames) {
    // Only the listed numeric codes are renamed; any other text, "150" and the empty string
    // included, comes back unchanged.
    struct Case {
        const char* stored;
        const char* model;
    } cases[] = {{"210", "X-510/210"},
                 {"95", "X-510/95"},
                 {"15010", "X-510/150"},
                 {"15020", "X-511/140"},
                 {"150", "150"},
                 {"RQ41", "RQ41"},
                 {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(LegacyModelName(QLatin1String(c.stored)), QLatin1String(c.model)) << c.stored;
}

TEST(SettingsFileReader, ALegacyValueThatIsNotANumberRefusesTheWholeFile) {
    // Positions carry no names, so a value that is not a number means every later value may sit
    // in the wrong place.
    for (const auto& [index, line] : {std::pair{7, "Range2 = far"}, {14, "Hysteresis = 5%"}}) {
        QStringList lines = LegacyLines();
        lines[index] = QLatin1String(line);
        const SettingsRecall r = RecallSettingsFile(WriteRaw("legacybad.txt", lines), "X-510/95");
        ASSERT_TRUE(r.error.has_value()) << line;
        EXPECT_EQ(r.error->title, "File Problem");
        EXPECT_TRUE(r.error->text.startsWith("The file cannot be read as a settings file"));
        EXPECT_TRUE(r.settings.isEmpty());
    }
}

TEST(SettingsFileReader, AFileOfTheCurrentLayoutIsNeverReadByPosition) {
    // A Format 1 file whose first two lines are damaged must still be recognised by its labelled
    // lines. Every case below expects the same two settings, 90 and 73, in file order.
    const QStringList full = {"C:\\t.txt, Settings file for T Sensors", "SettingsFormat = 1",
                              "Model = RQ42A", "Hysteresis [90] = 7",
                              "LinearModeRange1 [73:74] = 2400"};
    const QList<RecalledSetting> expected = {Num(90, 7), Num(73, 2400)};
    struct Case {
        const char* name;
        QStringList lines;
        const char* lineEnd;
    } cases[] = {
        {"header lost: the format line comes first", full.mid(1), "\r\n"},
        {"no format line, labels with addresses", QStringList{full[0]} + full.mid(2), "\r\n"},
        {"blanks around the format line",
         QStringList{full[0], " SettingsFormat =  1 "} + full.mid(2), "\r\n"},
        {"doubled carriage returns", full, "\r\r\n"},
    };
    // With CR also a line end, "\r\r\n" can read as an empty line between every two lines, which
    // would end a positional read early. That case checks the layout is still taken as Format 1.
    for (const Case& c : cases) {
        const SettingsRecall r =
            RecallSettingsFile(WriteRaw("layout.txt", c.lines, c.lineEnd), kFormat1Model);
        EXPECT_EQ(r.format, SettingsFileFormat::Format1) << c.name;
        EXPECT_FALSE(r.error.has_value()) << c.name;
        EXPECT_EQ(r.settings, expected) << c.name;
    }
}

TEST(SettingsFileReader, FilesThatAreNoSettingsFilesSayWhy) {
    const QString folder = Folder();
    // Writes the bytes unchanged, so the UTF-16 and binary cases reach the reader exactly as
    // built.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder + '/' + name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return f.fileName();
    };
    // A little-endian byte-order mark followed by each ASCII byte of a Format 1 header paired with
    // a zero byte. The reader must name this as UTF-16 text rather than read it.
    QByteArray utf16("\xFF\xFE", 2);
    for (char c : QByteArray("header\r\nSettingsFormat = 1\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    // A 64 MiB file made only by resizing, so the size check alone must reject it before any
    // content is read.
    QFile huge(folder + "/huge.txt");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(huge.resize(64LL * 1024 * 1024)); // sparse: nothing to read, only a size
    huge.close();
    struct Case {
        QString path;
        const char* says;
    } cases[] = {
        {huge.fileName(), "The file is too large to be a settings file"},
        {write("utf16.txt", utf16), "The file is UTF-16 text"},
        {write("binary.bin", QByteArray("PK\x03\x04\0\0\x14\0", 8)), "The file is not a text file"},
        {write("notes.txt", "shopping list\r\nmilk\r\n"), "The file is not a settings file"},
    };
    // Each error text is checked by its opening reason only, so the rest, such as a path, can
    // vary.
    for (const Case& c : cases) {
        const SettingsRecall r = RecallSettingsFile(c.path, kFormat1Model);
        ASSERT_TRUE(r.error.has_value()) << c.says;
        EXPECT_EQ(r.error->title, "File Problem") << c.says;
        EXPECT_TRUE(r.error->text.startsWith(QLatin1String(c.says))) << r.error->text.toStdString();
        EXPECT_TRUE(r.settings.isEmpty());
    }
}

} // namespace
