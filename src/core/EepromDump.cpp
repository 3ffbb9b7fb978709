#include "core/EepromDump.h"

#include "base/DiagnosticLog.h"
#include "base/TextFile.h"
#include "sensor/Sensor.h"

namespace {
// One named location of the dump. Width 4 is combined with FourBytesToLong, 32 is the user
// description (text), anything else little-endian.
struct DumpLabel {
    const char* label;
    int address;
    int width;
};

constexpr int kDescriptionWidth = 32;
// Firmware from this version on uses bytes 8 to 10 as extra capture enable times.
constexpr int32_t kExtraCaptureFirmware = 60;

const DumpLabel kHead[] = {
    {"SerNum(1-4) ", 1, 4},
    {"RangeCal(5-6) ", 5, 2},
    {"TemperatureCal(7) ", 7, 1},
};

const DumpLabel kExtraCapture[] = {
    {"ExtraCaptureEnableTime1(8) ", 8, 1},
    {"ExtraCaptureEnableTime2(9) ", 9, 1},
    {"ExtraCaptureEnableTime3(10) ", 10, 1},
};

const DumpLabel kLockoutSp[] = {
    {"LockoutSpTemp1(8) ", 8, 1},
    {"LockoutSpTemp2(9) ", 9, 1},
    {"LockoutSpTemp3(10) ", 10, 1},
};

const DumpLabel kRest[] = {
    {"SpThresh1(11) ", 11, 1},
    {"SpThresh2(12) ", 12, 1},
    {"SpThresh3(13) ", 13, 1},
    {"SpThresh4(14) ", 14, 1},
    {"SpThresh2Time(15-16) ", 15, 2},
    {"SpThresh3Time(17-18) ", 17, 2},
    {"SpThresh4Time(19-20) ", 19, 2},
    {"EnableErrors(21) ", 21, 1},
    {"CalVal10V(22-23) ", 22, 2},
    {"SelfHeatAdjDisabled(24) ", 24, 1},
    {"Long Ping Lockout(28-29) ", 28, 2},
    {"Thresh1(30) ", 30, 1},
    {"Thresh2(31) ", 31, 1},
    {"Thresh3(32) ", 32, 1},
    {"Thresh4(33) ", 33, 1},
    {"Thresh2Time(34-35) ", 34, 2},
    {"Thresh3Time(36-37) ", 36, 2},
    {"Thresh4Time(38-39) ", 38, 2},
    {"IDTag(40) ", 40, 1},
    {"UserDescrip(41-72) ", 41, kDescriptionWidth},
    {"(Linear)Range1(73-74) ", 73, 2},
    {"(Linear)Range2(75-76) ", 75, 2},
    {"(Linear)mV_or_uA1(77-78) ", 77, 2},
    {"(Linear)mV_or_uA2(79-80) ", 79, 2},
    {"CloseSetpointDist(81-82) ", 81, 2},
    {"FarSetpointDist(83-84) ", 83, 2},
    {"SwitchMode(85) ", 85, 1},
    {"LostEchomV_or_uA(86-87) ", 86, 2},
    {"DigOut(88) ", 88, 1},
    {"Hysteresis(90) ", 90, 1},
    {"AverageLen(91) ", 91, 1},
    {"BoxcarAvg(92) ", 92, 1},
    {"NoEchoTimeout(93) ", 93, 1},
    {"SoftwareTriggerMode(94) ", 94, 1},
    {"ManualTemperatureCompensation(95) ", 95, 1},
    {"ManualTemperature(96) ", 96, 1},
    {"UserSpecMaxRange(98-99) ", 98, 2},
    {"PingInterval(100-103) ", 100, 4},
    {"Errors(104) ", 104, 1},
    {"EnhancedCloseTargetCheck(105) ", 105, 1},
    {"AbsoluteTargetStrength(106) ", 106, 1},
    {"LockoutEnableTemperature(107) ", 107, 1},
    {"AlternateCrossovers(108) ", 108, 1},
    {"CommNoiseTestDelay(109) ", 109, 1},
    {"ManufacturingNumber(110-113) ", 110, 4},
    {"CommNoiseWaitMsec(114-115) ", 114, 2},
    {"CommNoiseWait10Usec(116) ", 116, 1},
};

int Byte(const EepromDumpData& d, int address) {
    return d.bytes[static_cast<size_t>(address)];
}

int Word(const EepromDumpData& d, int address) {
    return Byte(d, address) + 256 * Byte(d, address + 1);
}

// The description as the sensor's own read gives it (one character per byte, trailing blanks
// dropped), except that control characters show as "?": a line break among the bytes would
// otherwise split the dump's line and shift every line after it.
QString DescriptionText(const EepromDumpData& d, int address) {
    QString text;
    for (int i = 0; i < kDescriptionWidth; ++i) {
        const int b = Byte(d, address + i);
        text += (b < 32 || b == 127) ? QChar(u'?') : QChar(static_cast<char16_t>(b));
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return QLatin1Char('"') + text.left(end) + QLatin1Char('"');
}

QString ValueOf(const EepromDumpData& d, const DumpLabel& l) {
    switch (l.width) {
    case 1:
        return QString::number(Byte(d, l.address));
    case 2:
        return QString::number(Word(d, l.address));
    case 4:
        return QString::number(FourBytesToLong(Word(d, l.address), Word(d, l.address + 2)));
    default:
        return DescriptionText(d, l.address);
    }
}
} // namespace

int32_t FourBytesToLong(int32_t lowWord, int32_t highWord) {
    if (highWord >= 32768)
        highWord -= 32768;
    return highWord * 65536 + lowWord;
}

QList<EepromDumpName> EepromDumpNames() {
    QList<EepromDumpName> names;
    const auto add = [&](const auto& labels) {
        for (const DumpLabel& l : labels) {
            QString name = QLatin1String(l.label);
            name = name.left(name.lastIndexOf(QLatin1Char('(')));
            name.remove(QStringLiteral("(Linear)"));
            names.append({name.trimmed(), l.address, l.width});
        }
    };
    add(kHead);
    add(kExtraCapture);
    add(kLockoutSp);
    add(kRest);
    return names;
}

EepromDumpData ReadEepromDump(Sensor& sensor) {
    LogDiagnostic(QStringLiteral("EepromDump.ReadEepromDump - start"));
    EepromDumpData data;
    data.bytes = sensor.EEPROM256(true);
    data.fwVersion = sensor.FWVersion();
    LogDiagnostic(QStringLiteral("EepromDump.ReadEepromDump - end"));
    return data;
}

QStringList EepromDumpLines(const EepromDumpData& data) {
    QStringList lines{QStringLiteral("FirmwareVariable_(EEPROM Address(es)) Value")};
    std::array<bool, 256> covered{};
    const auto add = [&](const auto& labels) {
        for (const DumpLabel& l : labels) {
            lines << QLatin1String(l.label) + ValueOf(data, l);
            for (int a = l.address; a < l.address + l.width; ++a)
                covered[static_cast<size_t>(a)] = true;
        }
    };
    add(kHead);
    if (data.fwVersion >= kExtraCaptureFirmware)
        add(kExtraCapture);
    else
        add(kLockoutSp);
    add(kRest);
    for (int a = 0; a < 256; ++a)
        if (!covered[static_cast<size_t>(a)])
            lines << QStringLiteral("Address_%1 %2").arg(a).arg(Byte(data, a));
    return lines;
}

bool SaveEepromDump(const QString& path, const QStringList& lines, QString* error) {
    QString why;
    if (!TextFile::WriteLines(path, lines, &why)) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("The file could not be written.") : why;
        return false;
    }
    // Only a file that reads back line for line counts as saved.
    bool readable = false;
    const QStringList back = TextFile::ReadLines(path, &readable);
    if (!readable || back != lines) {
        if (error)
            *error = readable ? QStringLiteral("The file does not read back as it was written.")
                              : QStringLiteral("The file cannot be read back.");
        return false;
    }
    return true;
}
