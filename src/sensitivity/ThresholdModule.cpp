#include "sensitivity/ThresholdModule.h"

#include "base/DiagnosticLog.h"
#include "sensitivity/SensitivityErrors.h"

namespace {

// Standard scale, indexes 1 to 21. Index 20 lies below index 19 and index 21 repeats it; the
// sensors' detector works with exactly these steps, so they are kept as they are.
// clang-format off
constexpr float kThresholdVolts[] = {
    0.0f,  // 0
    1.25f, // 1
    1.41f, // 2
    1.46f, // 3
    1.56f, // 4
    1.67f, // 5
    1.72f, // 6
    1.88f, // 7
    2.03f, // 8
    2.08f, // 9
    2.19f, // 10
    2.29f, // 11
    2.34f, // 12
    2.50f, // 13
    2.66f, // 14
    2.71f, // 15
    2.81f, // 16
    2.92f, // 17
    2.97f, // 18
    3.44f, // 19
    3.28f, // 20
    3.44f, // 21
};
// clang-format on
constexpr int kLastVoltageIndex = 21;

constexpr float kLowVoltageScale = 0.6f;

struct ThresholdTextRow {
    const char* standard;
    const char* lowVoltage;
};

// Both columns are fixed texts: several low-voltage ones are not 0.6 times the standard voltage
// rounded (index 2 shows 0.84, not 0.85), and users know the lists by these texts.
// clang-format off
constexpr ThresholdTextRow kThresholdTexts[] = {
    {"OFF (0)", "OFF (0)"},       // 0
    {"1.25V (1)", "0.75V (1)"},   // 1
    {"1.41V (2)", "0.84V (2)"},   // 2
    {"1.46V (3)", "0.88V (3)"},   // 3
    {"1.56V (4)", "0.94V (4)"},   // 4
    {"1.67V (5)", "1.00V (5)"},   // 5
    {"1.72V (6)", "1.03V (6)"},   // 6
    {"1.88V (7)", "1.13V (7)"},   // 7
    {"2.03V (8)", "1.22V (8)"},   // 8
    {"2.08V (9)", "1.25V (9)"},   // 9
    {"2.19V (10)", "1.31V (10)"}, // 10
    {"2.29V (11)", "1.38V (11)"}, // 11
    {"2.34V (12)", "1.41V (12)"}, // 12
    {"2.50V (13)", "1.50V (13)"}, // 13
    {"2.66V (14)", "1.59V (14)"}, // 14
    {"2.71V (15)", "1.63V (15)"}, // 15
    {"2.81V (16)", "1.69V (16)"}, // 16
    {"2.92V (17)", "1.75V (17)"}, // 17
    {"2.97V (18)", "1.78V (18)"}, // 18
    {"3.44V (19)", "2.06V (19)"}, // 19
};
// clang-format on
constexpr int kLastTextIndex = 19;

// Built-in short-ping sets of older firmware.
constexpr ThresholdSet kNoShortPing{19, 0, 0, 0, 0, 0, 0};
constexpr ThresholdSet kSet142Early{19, 18, 13, 8, 1750, 2500, 3000};
constexpr ThresholdSet kSet142v3{19, 15, 9, 3, 1964, 2190, 2457};
constexpr ThresholdSet kSet102v14{19, 15, 9, 3, 985, 1125, 1265};
constexpr ThresholdSet kSet102v15{9, 7, 3, 2, 1500, 1725, 2175};
constexpr ThresholdSet kSet142v4{18, 13, 8, 3, 1964, 2190, 2457};
// Firmware 4 and 5 of code 102 take the stage-2 time from the sensor itself; a recalled file
// has no sensor, so it gets this time.
constexpr int32_t kFileThresh2Time = 3750;

ThresholdSet g_shortPingSet = kNoShortPing;

void CheckTag(int32_t idTag, const char* source) {
    if (idTag < 1 || idTag > 32)
        throw SensitivityErrors::SubscriptOutOfRange(QLatin1String(source));
}

ThresholdSensors& Require(ThresholdSensors* sensors) {
    if (!sensors)
        throw KestaError(KestaError::kGeneralError,
                         QStringLiteral("No sensors given to read the short-ping thresholds from"),
                         QStringLiteral("ThresholdModule.GetShortPingThresholdSet"));
    return *sensors;
}

} // namespace

float GetThresholdVoltage(int32_t index, bool lowVoltage) {
    LogDiagnostic(QStringLiteral("OndoModule.GetThresholdVoltage - start"));
    float volts = 0.0f;
    if (index >= 1 && index <= kLastVoltageIndex)
        volts = kThresholdVolts[index];
    if (lowVoltage)
        volts *= kLowVoltageScale;
    LogDiagnostic(QStringLiteral("OndoModule.GetThresholdVoltage - end"));
    return volts;
}

QString ThresholdText(int32_t index, bool lowVoltage) {
    if (index < 0 || index > kLastTextIndex)
        return QStringLiteral("BAD (%1)").arg(index);
    const ThresholdTextRow& row = kThresholdTexts[index];
    return QLatin1String(lowVoltage ? row.lowVoltage : row.standard);
}

ThresholdSet GetShortPingThresholds(int32_t idTag, ThresholdSensors& sensors) {
    LogDiagnostic(QStringLiteral("ThresholdModule.GetShortPingThresholds - start"));
    CheckTag(idTag, "ThresholdModule.GetShortPingThresholds");
    ThresholdProperties& s = sensors.SensorWithTag(idTag);
    ThresholdSet set;
    set.Thresh1 = s.SpThresh1();
    set.Thresh2 = s.SpThresh2();
    set.Thresh3 = s.SpThresh3();
    set.Thresh4 = s.SpThresh4();
    set.Thresh2Time = s.SpThresh2Time();
    set.Thresh3Time = s.SpThresh3Time();
    set.Thresh4Time = s.SpThresh4Time();
    LogDiagnostic(QStringLiteral("ThresholdModule.GetShortPingThresholds - end"));
    return set;
}

ThresholdSet GetLongPingThresholds(int32_t idTag, ThresholdSensors& sensors) {
    LogDiagnostic(QStringLiteral("ThresholdModule.GetLongPingThresholds - start"));
    CheckTag(idTag, "ThresholdModule.GetLongPingThresholds");
    ThresholdProperties& s = sensors.SensorWithTag(idTag);
    ThresholdSet set;
    set.Thresh1 = s.Thresh1();
    set.Thresh2 = s.Thresh2();
    set.Thresh3 = s.Thresh3();
    set.Thresh4 = s.Thresh4();
    set.Thresh2Time = s.Thresh2Time();
    set.Thresh3Time = s.Thresh3Time();
    set.Thresh4Time = s.Thresh4Time();
    LogDiagnostic(QStringLiteral("ThresholdModule.GetLongPingThresholds - end"));
    return set;
}

bool GetShortPingThresholdSet(int32_t code, int32_t v, int32_t idTag, ThresholdSensors* sensors) {
    LogDiagnostic(QStringLiteral("ThresholdModule.GetShortPingThresholdSet - start"));
    const bool fromFile = idTag == -1;
    // Steps in this order; a later step that applies overwrites an earlier one.
    bool result = false;
    ThresholdSet set = kNoShortPing;
    if (code == 102 && (v == 4 || v == 5)) {
        const int32_t t =
            fromFile ? kFileThresh2Time : Require(sensors).ShownSensor().Thresh2Time();
        set = ThresholdSet{13, 8, 0, 0, t, 5000, 7500};
        result = true;
    }
    if ((code == 142 && v < 3) || (code == 102 && v >= 6 && v <= 11)) {
        set = kSet142Early;
        result = true;
    }
    if ((code == 142 && v == 3) || (code == 102 && (v == 12 || v == 13))) {
        set = kSet142v3;
        result = true;
    }
    if (code == 102 && v == 14) {
        set = kSet102v14;
        result = true;
    }
    if (code == 102 && (v == 15 || v == 19)) {
        set = kSet102v15;
        result = true;
    }
    // Newer firmware keeps its short-ping set in EEPROM: read it when a sensor is on line.
    if (!fromFile && (v >= 60 || (code == 102 && (v == 17 || v == 18 || v == 20))))
        set = GetShortPingThresholds(idTag, Require(sensors));
    if (code == 142 && v == 4) {
        set = kSet142v4;
        result = true;
    }
    g_shortPingSet = set;
    LogDiagnostic(QStringLiteral("ThresholdModule.GetShortPingThresholdSet - end"));
    return result;
}

const ThresholdSet& ShortPingThresholdSet() {
    return g_shortPingSet;
}
