/*
 * Derives a sensor's model-dependent values from its code, firmware version and Plus code, and
 * converts Timer1 ticks to and from milliseconds by the model's frequency class. Model facts come
 * from ModelTable. An unknown code or frequency class is shown through the current Prompter
 * instead of being thrown, and the caller gets a default value back. SelectedSensorEeprom is one
 * process-wide byte image that ReadSelectedSensorEEPROM fills from the sensor, two bytes per
 * command.
 */
#include "sensor/OndoModule.h"

#include "base/Numbers.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "link/BusProtocol.h"
#include "link/SensorCommunication.h"
#include "sensor/ModelTable.h"
#include "sensor/RoutineLog.h"
#include "sensor/TemperatureConversion.h"

#include <QStringList>
#include <cmath>

namespace {
// A number with a fixed count of decimals and at least one digit before the point ("##0.0",
// "###0.000"), rounded half away from zero like the rest of the display, never "-0.0".
QString FixedDecimals(double value, int places) {
    const double scale = std::pow(10.0, places);
    // Rounding the magnitude sends halves away from zero: -2.25 with one place gives 22.5, rounded
    // to 23, so "2.3" and then "-2.3".
    const double rounded = std::round(std::abs(value) * scale) / scale;
    const QString digits = QString::number(rounded, 'f', places);
    // A negative value that rounds to zero, such as -0.04 with one place, gets no sign, giving
    // "0.0".
    return (value < 0 && rounded != 0.0) ? QLatin1Char('-') + digits : digits;
}

// Timer1 tick length in milliseconds per frequency class; 0 when the class is not accepted.
double MsPerTick(int32_t modelFreq, bool accept140) {
    // The tick lengths match the ns-per-tick column of the model table; e.g. class 95 is 0.0008
    // ms, which is 800 ns.
    switch (modelFreq) {
    case 95:
        return 0.0008;
    case 140:
        // Only the tick-to-time conversions pass accept140 as true, so MSecToTimer1Units refuses
        // class 140 while the reverse direction accepts it.
        return accept140 ? 0.0004 : 0.0;
    case 150:
        return 0.0004;
    case 210:
        return 0.0002;
    default:
        return 0.0;
    }
}

void ReportUnsupportedModel(int32_t modelFreq) {
    // This only shows a message; each caller then returns 0 itself.
    Prompter::Current().Ask(QStringLiteral("Unsupported Model"),
                            QString::number(modelFreq) +
                                QStringLiteral(" model frequency is not supported."));
}
} // namespace

SensorDependentValues OndoModule::SetSensorDependentValues(int32_t sensorCode, int32_t fwVersion,
                                                           int32_t plusCode) {
    RoutineLog log("OndoModule.SetSensorDependentValues");
    SensorDependentValues v;
    v.SensorCode = sensorCode;
    // With the "no information" values for Plus code or firmware, the matching fields are not
    // assigned and keep their defaults.
    const bool plusKnown = plusCode != kNoPlusInformation;
    if (plusKnown)
        v.PlusEnabled = plusCode != 0;
    if (fwVersion != kNoFirmwareVersion) {
        v.FWVersion = fwVersion;
        v.DualPingUnit = DualPingUnit(sensorCode, fwVersion);
    }
    // Firmware 0 to 59 names the model without Plus. Otherwise a name is set only when both
    // firmware and Plus code are known, so an unknown Plus code on newer firmware leaves
    // UserModelName unset.
    if (fwVersion >= 0 && fwVersion <= 59)
        v.UserModelName = ModelTable::ResellerName(sensorCode, fwVersion, false);
    else if (fwVersion != kNoFirmwareVersion && plusKnown)
        v.UserModelName = ModelTable::ResellerName(sensorCode, fwVersion, plusCode != 0);

    const ModelRow* row = ModelTable::Find(sensorCode);
    // The fields set so far are still returned, and the model-table fields stay unassigned.
    if (!row) {
        log.SkipEnd();
        Prompter::Current().Ask(QStringLiteral("Error"),
                                QStringLiteral("Illegal Sensor Description Code."));
        return v;
    }
    v.Model = QString::fromLatin1(row->model);
    v.ModelFreq = row->modelFreq;
    v.CurrentOutput = row->currentOutput;
    v.CommOnlyOutput = row->commOnlyOutput;
    v.LowVoltage = row->lowVoltage;
    v.nSecPerT1Tick = row->nSecPerT1Tick;
    v.DualXduc = row->dualXduc;
    return v;
}

int32_t OndoModule::ModelNameToSensorCode(const QString& name) {
    struct Names {
        int32_t code;
        QStringList names;
    };
    // Matching is exact and case-sensitive, and an unknown name gives 0. Each code lists its table
    // model name, older trade names and the names ResellerName can return, so "RQ42A-E" maps back
    // to 102.
    static const Names kNames[] = {
        {100, {"X-510/210", "RQ41"}},
        {101,
         {"X-510/95", "RQ43", "Trivane/95 V", "Trivane/95 V Plus", "Trivane/V-95",
          "Trivane Plus/V-95", "RQ43A", "RQ43A-E"}},
        {102,
         {"X-510/150", "RQ42", "Trivane/150 V", "Trivane/150 V Plus", "Trivane/V-150",
          "Trivane Plus/V-150", "RQ42A", "RQ42A-E"}},
        {104,
         {"X-515/150", "Trivane/150 TTL", "Trivane/150 TTL Plus", "Trivane/TTL-150",
          "Trivane Plus/TTL-150"}},
        {105,
         {"X-515/95", "Trivane/95 TTL", "Trivane/95 TTL Plus", "Trivane/TTL-95",
          "Trivane Plus/TTL-95"}},
        {106,
         {"X-710/160", "Slimcase/160 V", "Slimcase/160 V Plus", "Slimcase/V-160",
          "Slimcase Plus/V-160", "RT-22-V"}},
        {107,
         {"X-710/95", "Slimcase/95 V", "Slimcase/95 V Plus", "Slimcase/V-95", "Slimcase Plus/V-95",
          "RT-21-V"}},
        {140, {"X-530/210"}},
        {141,
         {"X-530/95", "Trivane/95 I", "Trivane/95 I Plus", "Trivane/I-95", "Trivane Plus/I-95",
          "RQ43A-E-I"}},
        {142,
         {"X-530/150", "Trivane/150 I", "Trivane/150 I Plus", "Trivane/I-150", "Trivane Plus/I-150",
          "RQ42A-E-I"}},
        {146,
         {"X-730/160", "Slimcase/160 I", "Slimcase/160 I Plus", "Slimcase/I-160",
          "Slimcase Plus/I-160", "RT-22"}},
        {147,
         {"X-730/95", "Slimcase/95 I", "Slimcase/95 I Plus", "Slimcase/I-95", "Slimcase Plus/I-95",
          "RT-21"}},
    };
    for (const Names& n : kNames)
        if (n.names.contains(name, Qt::CaseSensitive))
            return n.code;
    return 0;
}

bool OndoModule::DualPingUnit(int32_t sensorCode, int32_t fwVersion) {
    RoutineLog log("OndoModule.DualPingUnit");
    // Firmware 60 or later is dual ping for any code, even one not listed below.
    if (fwVersion >= 60)
        return true;
    switch (sensorCode) {
    case 102:
        // E.g. firmware 3 gives false and firmware 4 true.
        return fwVersion >= 4;
    case 101:
        return fwVersion >= 4 && fwVersion <= 6;
    case 104:
    case 105:
    case 106:
    case 107:
    case 142:
    case 146:
    case 147:
        return true;
    default:
        return false;
    }
}

int32_t OndoModule::MinimumSensingRange(const SensorDependentValues& values,
                                        bool closeTargetCheck) {
    // The result is in 1/128 inch, as MinimumSensingRangeText divides it by 128; e.g. 512 is 4
    // inches.
    const int32_t fw = values.FWVersion;
    switch (values.SensorCode) {
    case 100:
    case 140:
        return 512;
    case 101:
        if (fw == 4)
            return 1408;
        if (fw == 5)
            return 768;
        // Code 101 at any other firmware takes the rule of code 141: 1024 (8 inches) at firmware
        // 60 or later with the close-target check, otherwise 1536 (12 inches).
        [[fallthrough]];
    case 141:
        return (fw >= 60 && closeTargetCheck) ? 1024 : 1536;
    case 102:
    case 142:
    case 104:
        return closeTargetCheck ? 512 : 768;
    case 105:
        return closeTargetCheck ? 1024 : 1536;
    case 106:
    case 146:
        return 128;
    case 107:
    case 147:
        return 512;
    default:
        return 512;
    }
}

QString OndoModule::MinimumSensingRangeText(const SensorDependentValues& values, int distanceUnit,
                                            double unitFactor,
                                            const std::function<QString(double)>& formatNumber) {
    static const char* const kSuffix[] = {" cm", "\"", " ft", " m"};
    // The close-target range is always used here. unitFactor must turn inches into the chosen
    // unit, e.g. 4 inches times 2.54 for centimetres.
    const double inches = MinimumSensingRange(values, true) / 128.0;
    const QString suffix =
        QString::fromLatin1(kSuffix[(distanceUnit >= 0 && distanceUnit <= 3) ? distanceUnit : 1]);
    return QStringLiteral("Minimum Sensing Range ") + formatNumber(inches * unitFactor) + suffix;
}

double OndoModule::Timer1UnitsToMSec(int32_t ticks, int32_t modelFreq) {
    RoutineLog log("OndoModule.Timer1UnitsToMSec");
    const double factor = MsPerTick(modelFreq, true);
    if (factor == 0.0) {
        ReportUnsupportedModel(modelFreq);
        return 0.0;
    }
    return ticks * factor;
}

double OndoModule::Timer1UnitsToUSec(int32_t ticks, int32_t modelFreq) {
    RoutineLog log("OndoModule.Timer1UnitsToUSec");
    // For class 150 this gives 0.0004 ms times 1000, which is 0.4 µs per tick.
    const double factor = MsPerTick(modelFreq, true) * 1000.0;
    if (factor == 0.0) {
        ReportUnsupportedModel(modelFreq);
        return 0.0;
    }
    return ticks * factor;
}

int32_t OndoModule::MSecToTimer1Units(double milliseconds, int32_t modelFreq) {
    RoutineLog log("OndoModule.MSecToTimer1Units");
    const double factor = MsPerTick(modelFreq, false);
    if (factor == 0.0) {
        ReportUnsupportedModel(modelFreq);
        return 0;
    }
    // Adding 0.5 before floor rounds to the nearest tick and absorbs float error: at class 150,
    // 1.0 ms divides to about 2499.99999, which becomes 2500.
    return SaturatedInt32(std::floor(milliseconds / factor + 0.5));
}

QString OndoModule::Timer1UnitsToMSecText(int32_t ticks, int32_t modelFreq) {
    // E.g. 2500 ticks at class 150 gives "1.000 msec".
    return FixedDecimals(Timer1UnitsToMSec(ticks, modelFreq), 3) + QStringLiteral(" msec");
}

QString OndoModule::SelfHeatingCorrectionsText(const std::array<int32_t, 8>& corrections,
                                               bool lowVoltage) {
    QStringList parts;
    for (int32_t c : corrections)
        parts << FixedDecimals(c * TemperatureConversion::CelsiusPerCount(lowVoltage), 1);
    return parts.join(QLatin1Char(',')) + QStringLiteral(" Deg C");
}

std::array<uint8_t, 256>& OndoModule::SelectedSensorEeprom() {
    // One static image is shared by all callers and zeroed on first use; each read overwrites it
    // in place.
    static std::array<uint8_t, 256> image{};
    return image;
}

void OndoModule::ReadSelectedSensorEEPROM(SensorCommunication& link, uint8_t idTag) {
    RoutineLog log("OndoModule.ReadSelectedSensorEEPROM");
    auto& image = SelectedSensorEeprom();
    // A KestaError from the link ends the loop at the failing address, so bytes already read are
    // new while the rest keep whatever an earlier read left, or zero.
    try {
        // Each read command returns two bytes, at response positions 4 and 5, so 128 commands at
        // even addresses cover all 256 bytes.
        for (int address = 0; address < 256; address += 2) {
            const ResponseBytes r =
                link.SendCommandAndGetResponse(idTag, BusProtocol::kReadEeprom, address, 0);
            image[static_cast<size_t>(address)] = static_cast<uint8_t>(r.Byte(4));
            image[static_cast<size_t>(address + 1)] = static_cast<uint8_t>(r.Byte(5));
        }
    } catch (const KestaError&) {
        // The copy is a courtesy for the waveform file; a partial image is still worth saving.
    }
}
