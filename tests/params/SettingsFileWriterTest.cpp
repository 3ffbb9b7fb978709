/*
 * Checks the settings-file writer. SettingsFileLines builds the full text with its header from a
 * SettingsFileData, PrintDataToFile builds the lines for a given software version, and
 * WriteSettingsFile puts lines on disk. FullData switches every optional line on, so single tests
 * can turn one condition off and see which lines go; HasLineStartingWith finds a line by its
 * label. The tests pin the exact layout, the rules that add or drop lines by sensor code, firmware
 * and shown flags, value formatting, CR LF line ends, whole-file replacement, failed saves, and
 * the entry PrintDataToFile writes to the diagnostic log.
 */
#include "params/SettingsFileWriter.h"

#include "base/DiagnosticLog.h"
#include "base/TextFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Scratch folder for written files, created on each call.
QString Folder() {
    const QString folder = TestEnvironment::Root() + QStringLiteral("/settings-writer");
    QDir().mkpath(folder);
    return folder;
}

// Reads raw bytes so line ends can be counted exactly; a file that cannot be opened gives an empty
// array.
QByteArray ReadRaw(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A sensor with every optional line switched on, firmware 60.
SettingsFileData FullData() {
    SettingsFileData d;
    d.firmwareVersion = 60;
    d.userModelName = QStringLiteral("RQ42A");
    // Bit 31 is set on top of 730862623, yet the expected line reads 730862-623. The writer
    // therefore leaves that bit out and puts a dash after the sixth digit.
    d.storedPartNumber = 730862623LL | 0x80000000LL;
    d.serialNumber = 123456;
    d.idTag = 5;
    d.sensorCode = 102;
    d.errorCode = 3;
    // Written as HeatingCorrections with each value halved to one decimal: 2 gives 1.0 and -2
    // gives -1.0.
    d.selfHeatingCorrections = {2, -2, 0, 0, 0, 0, 0, 0};
    d.switchMode = true;
    d.range1 = 2400;
    d.range2 = 19968;
    d.output1 = 4000;
    d.output2 = 20000;
    d.noEchoOutput = 20500;
    d.closeSetpoint = 1024;
    d.farSetpoint = 8192;
    d.digitalOutputs = 0b11010; // close on, mid zone 2, far on, no echo off
    d.userMaxRange = 15000;
    d.hysteresisText = QStringLiteral("5");
    d.pingInterval = 250000;
    d.averageTypePosition = 1;
    d.averageLength = 3;
    d.noEchoTimeoutText = QStringLiteral("10");
    d.triggerModePosition = 0;
    d.manualTemperatureCompensation = true;
    d.manualPresetTemperature = 143;
    d.userDescription = QStringLiteral("Tank 3");
    d.selfHeatingCorrectionShown = true;
    d.selfHeatingCorrectionTicked = true;
    d.minSensingRangeShown = true;
    d.minSensingRangeState = 2;
    d.ledMode = 1;
    d.transformerPower = 0;
    d.masterSlave = 2;
    d.enableErrorReport = 1;
    d.lockoutEnableTemperature = 77;
    d.shortPingBlankingShown = true;
    d.shortPingBlankingTimes = {10, 20, 30};
    d.shortPingThresholdsShown = true;
    d.shortPingThresholds = {1, 2, 3, 4};
    d.shortPingSwitchTimes = {100, 200, 300};
    d.shortPingGainSwitchTimeShown = true;
    d.shortPingGainSwitchTime = 500;
    d.shortPingEndOfDetectionShown = true;
    d.shortPingEndOfDetectionIndex = 2;
    d.longPingBlankingShown = true;
    d.longPingBlankingTime = 1500;
    d.longPingThresholdsShown = true;
    d.longPingThresholds = {5, 6, 7, 8};
    d.longPingSwitchTimes = {400, 500, 600};
    d.longPingGainSwitchTimeShown = true;
    d.longPingGainSwitchTime = 700;
    d.manualBlankingShown = true;
    d.manualBlankingState = 1;
    return d;
}

// Callers append a space or " [" to the label, so a label never matches a longer one that begins
// the same way, such as LinearModeRange1 and LinearModeRange1Output.
bool HasLineStartingWith(const QStringList& lines, const QString& start) {
    for (const QString& l : lines)
        if (l.startsWith(start))
            return true;
    return false;
}

TEST(SettingsFileWriter, FullLayoutLineByLine) {
    // Sixty lines in order: the header naming the path and the maker, then the format, software
    // and firmware lines, the identity lines, and the settings with their addresses.
    // digitalOutputs 0b11010 splits into 88.4 = 1, 88.2:88.3 = 2, 88.1 = 1 and 88.0 = 0. Code 102
    // at firmware 60 gets no LockoutEnableTemperature or ManualBlanking line, even with every
    // shown flag set.
    const QStringList expected = {
        "/data/tank.txt, Settings file for Trivane Sensors",
        "SettingsFormat = 1",
        "SoftwareVersion = 3.1.7",
        "FirmwareVersion = 60",
        "Model = RQ42A",
        "PartNumber = 730862-623",
        "SerialNumber = 123456",
        "IDTag = 5",
        "SensorCode = 102",
        "ErrorCode = 3",
        "HeatingCorrections = 1.0,-1.0,0.0,0.0,0.0,0.0,0.0,0.0 Deg C",
        "OutputMode [85] = 1",
        "LinearModeRange1 [73:74] = 2400",
        "LinearModeRange2 [75:76] = 19968",
        "LinearModeRange1Output [77:78] = 4000",
        "LinearModeRange2Output [79:80] = 20000",
        "LinearModeNoEchoOutput [86:87] = 20500",
        "CloseSetpointDistance [81:82] = 1024",
        "FarSetpointDistance [83:84] = 8192",
        "<CloseSetpoint [88.4] = 1",
        "MidZone [88.2:88.3] = 2",
        ">FarSetpoint [88.1] = 1",
        "SwitchModeNoEchoOutput [88.0] = 0",
        "SwitchModeUserMaxRange [98:99] = 15000",
        "Hysteresis [90] = 5",
        "PingInterval [100:103] = 250000",
        "AverageType [92] = 1",
        "AverageSamplesIndex [91] = 3",
        "NoEchoTimeout [93] = 10",
        "TriggerMode [94] = 0",
        "TempComp [95] = 1",
        "ManualPresetTemp [96] = 143",
        "UserDescription [41:72] = Tank 3",
        "SelfHeatingCorrection [24] = 0",
        "MinSensingRangeEnabled [105] = 2",
        "LEDMode [120] = 1",
        "TransformerPower [121] = 0",
        "MasterSlave [122] = 2",
        "EnableErrorReport [21] = 1",
        "ShortPingBlankingTime1 [8] = 10",
        "ShortPingBlankingTime2 [9] = 20",
        "ShortPingBlankingTime3 [10] = 30",
        "ShortPingThresh1 [11] = 1",
        "ShortPingThresh2 [12] = 2",
        "ShortPingThresh3 [13] = 3",
        "ShortPingThresh4 [14] = 4",
        "ShortPingThreshSwitchTime2 [15:16] = 100",
        "ShortPingThreshSwitchTime3 [17:18] = 200",
        "ShortPingThreshSwitchTime4 [19:20] = 300",
        "ShortPingGainSwitchTime [117:118] = 500",
        "ShortPingEndOfDetectionIndex [108] = 2",
        "LongPingBlankingTime [28:29] = 1500",
        "LongPingThresh1 [30] = 5",
        "LongPingThresh2 [31] = 6",
        "LongPingThresh3 [32] = 7",
        "LongPingThresh4 [33] = 8",
        "LongPingThreshSwitchTime2 [34:35] = 400",
        "LongPingThreshSwitchTime3 [36:37] = 500",
        "LongPingThreshSwitchTime4 [38:39] = 600",
        "LongPingGainSwitchTime [125:126] = 700",
    };
    const QStringList lines = SettingsFileLines(FullData(), QStringLiteral("/data/tank.txt"),
                                                QStringLiteral("Trivane"), QStringLiteral("3.1.7"));
    // Sizes are compared first, with the whole output on failure, so a missing or extra line shows
    // at once instead of as a run of shifted mismatches.
    ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(SettingsFileWriter, ConditionalLinesFollowFirmwareAndModel) {
    // present and absent hold label starts separated by blanks; an empty string checks nothing.
    // Rows sit on both sides of each change. For code 102, firmware 60 has HeatingCorrections,
    // LEDMode, TransformerPower and MasterSlave but no lockout line, while 59 has the lockout line
    // and none of the others. Code 142 has the lockout line at firmware 3 but not at 2.
    // ManualBlanking appears for code 141 at firmware 3 but not at 4, and for code 101 at 7 and 8
    // but not at 9.
    struct Case {
        int sensorCode;
        int firmware;
        const char* present; // label starts, separated by blanks
        const char* absent;
    } cases[] = {
        {102, 60, "HeatingCorrections LEDMode TransformerPower MasterSlave",
         "LockoutEnableTemperature ManualBlanking"},
        {102, 59, "LockoutEnableTemperature",
         "HeatingCorrections LEDMode TransformerPower MasterSlave ManualBlanking"},
        {102, 11, "", "LockoutEnableTemperature HeatingCorrections LEDMode"},
        {142, 3, "LockoutEnableTemperature", "HeatingCorrections ManualBlanking"},
        {142, 2, "", "LockoutEnableTemperature"},
        {141, 3, "ManualBlanking", "LockoutEnableTemperature"},
        {141, 4, "", "ManualBlanking"},
        {101, 7, "ManualBlanking", ""},
        {101, 8, "ManualBlanking", ""},
        {101, 9, "", "ManualBlanking"},
    };
    for (const Case& c : cases) {
        SettingsFileData d = FullData();
        d.sensorCode = c.sensorCode;
        d.firmwareVersion = c.firmware;
        const QStringList lines = PrintDataToFile(d, QStringLiteral("1.0"));
        for (const QString& label : QString::fromLatin1(c.present).split(' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(HasLineStartingWith(lines, label + ' '))
                << label.toStdString() << " code " << c.sensorCode << " fw " << c.firmware;
        for (const QString& label : QString::fromLatin1(c.absent).split(' ', Qt::SkipEmptyParts))
            EXPECT_FALSE(HasLineStartingWith(lines, label + ' '))
                << label.toStdString() << " code " << c.sensorCode << " fw " << c.firmware;
    }
}

TEST(SettingsFileWriter, ShownFlagsControlTheirLines) {
    // A pointer to a bool member lets one loop clear each flag on a fresh FullData. For the
    // threshold blocks only the first and last threshold and switch time are named, while the line
    // count covers all seven lines.
    struct Case {
        bool SettingsFileData::*shown;
        const char* labels;
    } cases[] = {
        {&SettingsFileData::selfHeatingCorrectionShown, "SelfHeatingCorrection"},
        {&SettingsFileData::minSensingRangeShown, "MinSensingRangeEnabled"},
        {&SettingsFileData::shortPingBlankingShown,
         "ShortPingBlankingTime1 ShortPingBlankingTime2 ShortPingBlankingTime3"},
        {&SettingsFileData::shortPingThresholdsShown,
         "ShortPingThresh1 ShortPingThresh4 ShortPingThreshSwitchTime2 ShortPingThreshSwitchTime4"},
        {&SettingsFileData::shortPingGainSwitchTimeShown, "ShortPingGainSwitchTime"},
        {&SettingsFileData::shortPingEndOfDetectionShown, "ShortPingEndOfDetectionIndex"},
        {&SettingsFileData::longPingBlankingShown, "LongPingBlankingTime"},
        {&SettingsFileData::longPingThresholdsShown,
         "LongPingThresh1 LongPingThresh4 LongPingThreshSwitchTime2 LongPingThreshSwitchTime4"},
        {&SettingsFileData::longPingGainSwitchTimeShown, "LongPingGainSwitchTime"},
    };
    for (const Case& c : cases) {
        SettingsFileData d = FullData();
        // The line count with every flag on is the baseline the drop is measured against.
        const qsizetype all = PrintDataToFile(d, QString()).size();
        d.*c.shown = false;
        const QStringList lines = PrintDataToFile(d, QString());
        const QStringList labels = QString::fromLatin1(c.labels).split(' ');
        for (const QString& label : labels)
            EXPECT_FALSE(HasLineStartingWith(lines, label + " [")) << label.toStdString();
        // Only the lines of this flag go: the rest of the file stays.
        if (labels.size() == 4) // the threshold blocks have seven lines
            EXPECT_EQ(lines.size(), all - 7) << c.labels;
        else
            EXPECT_EQ(lines.size(), all - labels.size()) << c.labels;
    }
}

TEST(SettingsFileWriter, SelfHeatingBoxIsWrittenAsTheDisabledFlag) {
    // The tick box is written inverted: unticked gives 1, ticked gives 0.
    SettingsFileData d = FullData();
    d.selfHeatingCorrectionTicked = false;
    EXPECT_TRUE(PrintDataToFile(d, QString()).contains("SelfHeatingCorrection [24] = 1"));
    d.selfHeatingCorrectionTicked = true;
    EXPECT_TRUE(PrintDataToFile(d, QString()).contains("SelfHeatingCorrection [24] = 0"));
}

TEST(SettingsFileWriter, CommunicationOnlyModelsLeaveOutTheOutputBlock) {
    SettingsFileData d = FullData();
    d.commOnlyOutput = true;
    // With commOnlyOutput the nineteen lines from OutputMode to TriggerMode go. The line right
    // after HeatingCorrections must then be TempComp, so nothing else is dropped or left in that
    // gap.
    const QStringList lines = PrintDataToFile(d, QString());
    for (const char* label :
         {"OutputMode", "LinearModeRange1", "LinearModeRange2", "LinearModeRange1Output",
          "LinearModeRange2Output", "LinearModeNoEchoOutput", "CloseSetpointDistance",
          "FarSetpointDistance", "<CloseSetpoint", "MidZone", ">FarSetpoint",
          "SwitchModeNoEchoOutput", "SwitchModeUserMaxRange", "Hysteresis", "PingInterval",
          "AverageType", "AverageSamplesIndex", "NoEchoTimeout", "TriggerMode"})
        EXPECT_FALSE(HasLineStartingWith(lines, QLatin1String(label) + " [")) << label;
    const qsizetype heating = lines.indexOf(QRegularExpression("HeatingCorrections = .*"));
    ASSERT_GE(heating, 0);
    EXPECT_EQ(lines.value(heating + 1), "TempComp [95] = 1");
}

TEST(SettingsFileWriter, ValuesArePlainDecimalAndFieldTextsAsTyped) {
    // -5 keeps its sign, and part number 0x7FFFFFFF is written as "Unavailable". The hysteresis
    // and description texts go out untrimmed after "= ", so " 5 %" gives two spaces; the reader
    // trims the description on the way back.
    SettingsFileData d = FullData();
    d.range1 = -5;
    d.storedPartNumber = 0x7FFFFFFF;
    d.hysteresisText = QStringLiteral(" 5 %");
    d.userDescription = QStringLiteral("  Tank 3  ");
    const QStringList lines = PrintDataToFile(d, QString());
    EXPECT_TRUE(lines.contains("LinearModeRange1 [73:74] = -5"));
    EXPECT_TRUE(lines.contains("PartNumber = Unavailable"));
    EXPECT_TRUE(lines.contains("Hysteresis [90] =  5 %"));
    EXPECT_TRUE(lines.contains("UserDescription [41:72] =   Tank 3  "));
}

TEST(SettingsFileWriter, FileOnDiskHasCrLfLineEnds) {
    const QString path = Folder() + "/crlf.txt";
    const QStringList lines = SettingsFileLines(FullData(), path, "Trivane", "1.0");
    ASSERT_TRUE(WriteSettingsFile(path, lines));
    // Equal counts of CR LF pairs, of LF and of CR mean every line, the last included, ends in
    // exactly one CR LF, and no bare CR or LF appears.
    const QByteArray raw = ReadRaw(path);
    EXPECT_EQ(raw.count("\r\n"), lines.size());
    EXPECT_EQ(raw.count('\n'), lines.size());
    EXPECT_EQ(raw.count('\r'), lines.size());
    EXPECT_TRUE(raw.endsWith("LongPingGainSwitchTime [125:126] = 700\r\n"));
}

TEST(SettingsFileWriter, SavingOverAFileReplacesItWhole) {
    const QString path = Folder() + "/replace.txt";
    // The first save holds the full layout and the second, for a communication-only unit, is
    // shorter. Any leftover tail of the old file would therefore show in the byte comparison.
    ASSERT_TRUE(WriteSettingsFile(path, SettingsFileLines(FullData(), path, "T", "1")));
    SettingsFileData small = FullData();
    small.commOnlyOutput = true;
    const QStringList lines = SettingsFileLines(small, path, "T", "2");
    ASSERT_TRUE(WriteSettingsFile(path, lines));
    // The expected bytes are the lines joined by CR LF plus a final CR LF, in the local 8-bit
    // encoding.
    EXPECT_EQ(ReadRaw(path), (lines.join("\r\n") + "\r\n").toLocal8Bit());
}

TEST(SettingsFileWriter, FailedSaveReportsAndKeepsTheOldFile) {
    // A folder that does not exist: nothing is written and the caller is told why.
    QString error;
    const QString missing = Folder() + "/no-such-folder/settings.txt";
    // The save must fail, fill the error text and leave no file at the target.
    EXPECT_FALSE(WriteSettingsFile(missing, {"x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    // A file whose name leaves no room for the temporary name the save writes first: the save
    // fails before the old file is touched.
    const QString longName = Folder() + '/' + QString(250, 'n');
    {
        QFile f(longName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old settings\r\n");
    }
    error.clear();
    EXPECT_FALSE(WriteSettingsFile(longName, {"new", "settings"}, &error));
    EXPECT_FALSE(error.isEmpty());
    // The old bytes must be unchanged after the failed save.
    EXPECT_EQ(ReadRaw(longName), QByteArray("old settings\r\n"));
}

TEST(SettingsFileWriter, PrintDataToFileWritesItsDiagnosticsEntry) {
    // With code 1, a reset depth and a fresh run, the entry from the next call is expected to be
    // the only line in the log.
    DiagnosticLog::SetCode(1);
    DiagnosticLog::ResetDepth();
    DiagnosticLog::StartRun();
    PrintDataToFile(FullData(), QStringLiteral("1.0"));
    const QStringList lines = TextFile::ReadLines(DiagnosticLog::FilePath());
    const int depth = DiagnosticLog::Depth();
    DiagnosticLog::SetCode(0);
    // The log must hold exactly one entry, indented four spaces, and Depth must be back to 0 once
    // PrintDataToFile has returned.
    EXPECT_EQ(lines, QStringList{QStringLiteral("    OndoModule.PrintDataToFile")});
    EXPECT_EQ(depth, 0);
}

} // namespace
