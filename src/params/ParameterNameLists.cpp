/*
 * Produces the ordered list of EEPROM parameter names that a sensor code and firmware version
 * have. NameListNumberForModel picks a list number from a fixed choice table, ParameterNameList
 * builds that list, and GetParameterNamesForModel chains the two into the caller's list. Lists 2
 * to 11 are built recursively from an earlier list by inserting names after an anchor or appending
 * them. List 12 is the current layout, and list 13 is list 12 without the output names. Any number
 * outside 1 to 13, including 0, yields an empty list.
 */
#include "params/ParameterNameLists.h"

#include "base/DiagnosticLog.h"

#include <climits>

namespace {

// Firmware of the first generations: every later list of these sensors is this one with a few
// names inserted, the base order never changing.
const char* const kBaseList =
    "SerNum RangeCal TemperatureCal EnableErrors Lockout IDTag UserDescrip Range1 Range2 "
    "MilliVolts1 MilliVolts2 CloseSetpointDist FarSetpointDist SwitchMode LostEchoMilliVolts "
    "DigOut Hysteresis AverageLen BoxcarAvg NoEchoTimeout SoftwareTriggerMode ManualTemperature "
    "UserSpecMaxRange PingInterval Error1";

// The current firmware layout.
const char* const kList12 =
    "SerNum RangeCal TemperatureCal LockoutSpTemp1 LockoutSpTemp2 LockoutSpTemp3 SpThresh1 "
    "SpThresh2 SpThresh3 SpThresh4 SpThresh2Time SpThresh3Time SpThresh4Time EnableErrors "
    "OutputCalVal SelfHeatAdjDisabled LockoutLp LpThresh1 LpThresh2 LpThresh3 LpThresh4 "
    "LpThresh2Time LpThresh3Time LpThresh4Time IDTag UserDescrip Range1 Range2 MilliVolts1 "
    "MilliVolts2 CloseSetpointDist FarSetpointDist SwitchMode LostEchoMilliVolts DigOut "
    "Hysteresis AverageLen BoxcarAvg NoEchoTimeout SoftwareTriggerMode "
    "ManualTemperatureCompensation ManualTemperature UserSpecMaxRange PingInterval Error1 Ectc "
    "AlternateCrossovers CommNoiseTestDelay CommNoiseWaitMsec CommNoiseWait10Usec "
    "GainSwitchUsecSp LedOperation Xmit10V MasterSlave SensorDescriptionEE GainSwitchUsecLp "
    "IllegalSettingAddress PartNumber SelfHeatingCorrections TestGain TestTransformerVolts "
    "TestNumberCycles TestFrequencyCode";

// Models without analog or switch outputs have none of these.
const char* const kOutputNames =
    "Range1 Range2 MilliVolts1 MilliVolts2 CloseSetpointDist FarSetpointDist SwitchMode "
    "LostEchoMilliVolts DigOut Hysteresis UserSpecMaxRange";

// Splits a space-separated constant into a fresh list through AddNamesFromList.
QStringList Names(const char* text) {
    QStringList list;
    AddNamesFromList(list, QLatin1String(text));
    return list;
}

// Inserts the names one after another from the slot after the anchor, keeping their order. After
// "TemperatureCal" at index 2, the new names go to 3 and 4. If the anchor is missing, indexOf
// gives -1 and the names go to the front.
QStringList InsertAfter(QStringList list, const char* after, const char* names) {
    const int at = list.indexOf(QLatin1String(after)) + 1;
    const QStringList inserted = Names(names);
    for (int i = 0; i < inserted.size(); ++i)
        list.insert(at + i, inserted[i]);
    return list;
}

QStringList AtEnd(QStringList list, const char* names) {
    list += Names(names);
    return list;
}

// Each case rebuilds its parent from scratch. List 9 is list 8 with AlternateCrossovers appended,
// and list 8 is list 6 with the seven Ectc names placed after ExtraCaptureEnableTime3. Lists 7 and
// 10 share parent 6 and differ only in the name appended.
QStringList BuildList(int n) {
    switch (n) {
    case 1:
        return Names(kBaseList);
    case 2:
        return InsertAfter(BuildList(1), "TemperatureCal",
                           "ExtraCaptureEnableTime1 ExtraCaptureEnableTime2");
    case 3:
        return InsertAfter(BuildList(1), "EnableErrors", "OutputCalVal");
    case 4:
        return InsertAfter(BuildList(2), "EnableErrors", "OutputCalVal");
    case 5:
        return AtEnd(BuildList(3), "LockoutEnableTemperature");
    case 6:
        return InsertAfter(BuildList(4), "ExtraCaptureEnableTime2", "ExtraCaptureEnableTime3");
    case 7:
        return AtEnd(BuildList(6), "AlternateCrossovers");
    case 8:
        return InsertAfter(BuildList(6), "ExtraCaptureEnableTime3",
                           "EctcThresh1 EctcThresh2 EctcThresh3 EctcThresh4 EctcThresh2Time "
                           "EctcThresh3Time EctcThresh4Time");
    case 9:
        return AtEnd(BuildList(8), "AlternateCrossovers");
    case 10:
        return AtEnd(BuildList(6), "AbsoluteTargetStrength");
    case 11:
        return AtEnd(BuildList(4), "AlternateCrossovers");
    case 12:
        return Names(kList12);
    // removeAll drops every copy of each output name; names missing from the list are ignored.
    case 13: {
        QStringList list = Names(kList12);
        for (const QString& name : Names(kOutputNames))
            list.removeAll(name);
        return list;
    }
    default:
        return {};
    }
}

// A row is a catch-all because its firstVersion equals this value; lastVersion is not read for
// such a row.
constexpr int32_t kAny = INT32_MIN; // "other": any version not named in an earlier row

struct ListChoice {
    int32_t sensorCode;
    int32_t firstVersion; // kAny in both version columns: every version
    int32_t lastVersion;
    int list;
};

// First matching row wins; each code's last row catches its other versions.
// clang-format off
constexpr ListChoice kListChoice[] = {
    // code, firmware from, firmware to, list
    {100, 1, 4, 1},
    {100, 5, 5, 2},
    {100, kAny, kAny, 2},
    {101, 1, 1, 1},
    {101, 2, 5, 3},
    {101, 6, 6, 4},
    {101, 7, 8, 5},
    {101, kAny, kAny, 12},
    {102, 1, 2, 1},
    {102, 3, 11, 3},
    {102, 12, 12, 4},
    {102, 13, 15, 6},
    {102, 16, 16, 7},
    {102, 17, 17, 8},
    {102, 20, 20, 8},
    {102, 18, 18, 9},
    {102, 19, 19, 10},
    {102, kAny, kAny, 12},
    {104, kAny, kAny, 13},
    {105, kAny, kAny, 13},
    {106, kAny, kAny, 12},
    {107, kAny, kAny, 12},
    {146, kAny, kAny, 12},
    {147, kAny, kAny, 12},
    {140, kAny, kAny, 3},
    {141, 1, 2, 3},
    {141, 3, 3, 5},
    {141, kAny, kAny, 12},
    {142, 1, 2, 3},
    {142, 3, 3, 4},
    {142, 4, 4, 11},
    {142, kAny, kAny, 12},
    // Any other code has no list.
};
// clang-format on

} // namespace

QStringList ParameterModule::ParameterNameList(int n) {
    return BuildList(n);
}

// Rows are scanned in order, and the first row with the code whose range holds the version, or
// whose firstVersion is kAny, wins. Code 102 with version 14 falls in 13–15 and gets list 6.
// Version 21 reaches the catch-all and gets 12. Code 103 matches no row and gives 0.
int ParameterModule::NameListNumberForModel(int32_t sensorCode, int32_t firmwareVersion) {
    for (const ListChoice& row : kListChoice) {
        if (row.sensorCode != sensorCode)
            continue;
        if (row.firstVersion == kAny ||
            (firmwareVersion >= row.firstVersion && firmwareVersion <= row.lastVersion))
            return row.list;
    }
    return 0;
}

void GetParameterNamesForModel(QStringList& list, int32_t sensorCode, int32_t firmwareVersion) {
    LogDiagnostic(QStringLiteral("ParameterModule.GetParameterNamesForModel - start"));
    list.clear();
    // Number 0 for an unknown code reaches the empty default of BuildList, so the caller's list
    // ends up empty.
    list = ParameterModule::ParameterNameList(
        ParameterModule::NameListNumberForModel(sensorCode, firmwareVersion));
    LogDiagnostic(QStringLiteral("ParameterModule.GetParameterNamesForModel - end"));
}

void AddNamesFromList(QStringList& list, const QString& text) {
    // Splits only on the space character. SkipEmptyParts keeps doubled spaces from adding empty
    // names, and other whitespace stays inside a name.
    list += text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
