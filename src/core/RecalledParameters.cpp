/*
 * Turns the settings read from a settings file into the edited values that would be programmed.
 * OutOfRange checks each numeric setting against its field's range and lists the refusals; by the
 * header's rule, any refusal stops the whole recall, so it is called before Apply. Apply switches
 * on each setting's address and writes the value into the matching EditedParameters member. Along
 * the way it reduces yes/no and averaging values to their low bits, folds digital-output bits into
 * DigOuts, and returns a note for each value it changed. The sensor record supplies the frequency
 * class that gates the times and the context for the temperature conversion.
 */
#include "core/RecalledParameters.h"

#include "core/EditValues.h"
#include "core/EntryChecks.h"
#include "core/FieldRanges.h"
#include "params/ParameterTable.h"

#include <cstdlib>

// Text values, and addresses with no known range, are never refused here.
QStringList RecalledParameters::OutOfRange(const QList<RecalledSetting>& settings) {
    QStringList refused;
    for (const RecalledSetting& setting : settings) {
        const std::optional<FieldRange> field = FieldRanges::ForRecalledAddress(setting.address);
        if (field && !setting.value.isText && !field->Holds(setting.value.number))
            refused << FieldRanges::RecalledOutOfRange(setting.address, *field,
                                                       setting.value.number);
    }
    return refused;
}

namespace {
using ParameterTable::At;
using ParameterTable::BitAt;

// Only these three frequencies let Apply take the recalled threshold and lockout times; for any
// other, the times keep their current values.
bool KnownFrequency(int32_t freq) {
    return freq == 95 || freq == 150 || freq == 210;
}

// "Recalled BoxcarAvg [92] = 3: the sensor reads only its lowest bit, so 1 will be written."
QString Note(int address, int32_t value, const char* bits, int32_t written) {
    const std::optional<FieldRange> field = FieldRanges::ForRecalledAddress(address);
    return QStringLiteral("Recalled %1 [%2] = %3: the sensor reads only %4, so %5 will be written.")
        .arg(field ? field->name : QString())
        .arg(address)
        .arg(value)
        .arg(QLatin1String(bits))
        .arg(written);
}

// The digital-output byte with one of its lists changed: 0 no echo, 1 far, 2 mid zone (a
// position 0..3), 3 close.
int32_t WithDigitalOutput(int32_t digOuts, int which, int32_t n) {
    // The byte is taken apart as bit 0 no echo, bit 1 far, bits 2 and 3 mid zone, bit 4 close. For
    // 21 (binary 10101) that gives noEcho and close set, far clear, and mid code 1.
    bool noEcho = digOuts & 1;
    bool far = digOuts & 2;
    int mid = EditValues::MidZonePosition((digOuts >> 2) & 3);
    bool close = digOuts & 16;
    // which is the address offset from the first digital-output bit: 0 sets no echo, 2 sets the
    // mid-zone position, and the default branch sets close. The other lists keep the values
    // decoded above.
    switch (which) {
    case 0:
        noEcho = n != 0;
        break;
    case At("SerNum"):
        far = n != 0;
        break;
    case 2:
        mid = EditValues::MidZonePosition(n);
        break;
    default:
        close = n != 0;
        break;
    }
    // The byte is rebuilt through EditValues::DigOuts, so the other lists survive one list being
    // changed.
    return EditValues::DigOuts(noEcho, far, mid, close);
}
} // namespace

QStringList RecalledParameters::Apply(EditedParameters& v, const QList<RecalledSetting>& settings,
                                      const SensorDependentValues& record, bool fahrenheit) {
    QStringList notes;
    // The frequency class comes from the sensor record, not from the file, and is worked out once
    // for all settings.
    const bool timed = KnownFrequency(record.ModelFreq);
    for (const RecalledSetting& setting : settings) {
        // A setting without a value is skipped, so its field keeps what it held before.
        if (setting.value.Missing())
            continue;
        const int a = setting.address;
        const int32_t n = setting.value.number;
        // For n = 3 the field becomes true and a note says 1 will be written; 0 and 1 pass without
        // a note.
        const auto lowestBit = [&notes, a, n](auto& field) {
            field = (n & 1) != 0;
            if (n > 1)
                notes << Note(a, n, "its lowest bit", n & 1);
        };
        switch (a) {
        case At("LockoutSpTemp1"):
        case At("LockoutSpTemp2"):
        case At("LockoutSpTemp3"):
            // The slot is the address minus the first one's, which takes the three addresses as
            // consecutive.
            v.lockoutSpTemp[a - At("LockoutSpTemp1")] = n;
            break;
        case At("SpThresh1"):
        case At("SpThresh2"):
        case At("SpThresh3"):
        case At("SpThresh4"):
            v.spThresh[a - At("SpThresh1")] = n;
            break;
        case At("SpThresh2Time"):
        case At("SpThresh3Time"):
        case At("SpThresh4Time"):
            if (timed)
                v.spThreshTime[(a - At("SpThresh2Time")) / 2] = n;
            break;
        case At("SelfHeatAdjDisabled"):
            // Any non-zero value is stored as 1, the same 0-or-1 form that ReadSensorParameters
            // gives.
            v.selfHeatAdjDisabled = n == 0 ? 0 : 1;
            break;
        case At("LockOutLp"):
            if (timed)
                v.lockOutLp = n;
            break;
        case At("Thresh1"):
        case At("Thresh2"):
        case At("Thresh3"):
        case At("Thresh4"):
            v.thresh[a - At("Thresh1")] = n;
            break;
        case At("Thresh2Time"):
        case At("Thresh3Time"):
        case At("Thresh4Time"):
            if (timed)
                v.threshTime[(a - At("Thresh2Time")) / 2] = n;
            break;
        case At("UserDescription"):
            // A number recalled for the description is stored as its decimal text.
            v.userDescription = setting.value.isText ? setting.value.text : QString::number(n);
            break;
        case At("Range1"):
            v.range1 = n;
            break;
        case At("Range2"):
            v.range2 = n;
            break;
        case At("mV_or_uA1"):
            v.output1 = n;
            break;
        case At("mV_or_uA2"):
            v.output2 = n;
            break;
        case At("CloseSetpointDist"):
            v.closeSetpoint = n;
            break;
        case At("FarSetpointDist"):
            v.farSetpoint = n;
            break;
        case At("SwitchMode"):
            lowestBit(v.switchMode);
            break;
        case At("LostEchomV_or_uA"):
            v.noEchoOutput = n;
            break;
        case At("Hysteresis"):
            // A negative hysteresis is taken by its size: -5 becomes 5, with no note.
            v.hysteresis = std::abs(n);
            break;
        case At("AverageLen"):
            // For 20, only the low four bits are kept, so 4 is stored and a note records the
            // change.
            v.averageLen = n & 15;
            if (n > 15)
                notes << Note(a, n, "its low four bits", n & 15);
            break;
        case At("BoxcarAvg"):
            lowestBit(v.boxcarAvg);
            break;
        case At("NoEchoTimeout"):
            v.noEchoTimeout = n;
            break;
        case At("SoftwareTriggerMode"):
            lowestBit(v.softwareTriggerMode);
            break;
        case At("ManualTemperatureCompensation"):
            lowestBit(v.manualTemperatureCompensation);
            break;
        // Rendering the value as the window's text and parsing it back stores exactly what the
        // window would write, after its rounding to a tenth of a degree in the chosen unit.
        case At("ManualTemperature"): {
            // The window shows the temperature to a tenth of a degree and writes what it shows.
            EntryContext context;
            context.record = record;
            context.fahrenheit = fahrenheit;
            EditedParameters shown;
            shown.manualTemperature = n;
            v.manualTemperature =
                EntryValue(EntryKind::ManualTemperature,
                           EntryText(EntryKind::ManualTemperature, 0, shown, context), context);
            break;
        }
        case At("UserSpecMaxRange"):
            v.userSpecMaxRange = n;
            break;
        case At("PingInterval"):
            v.pingInterval = n;
            break;
        case At("EnhancedCloseTargetCheck"):
            // Only exactly 1 turns the check on; 2 turns it off, with no note.
            v.enhancedCloseTargetCheck = n == 1;
            break;
        case At("AlternateCrossovers"):
            v.alternateCrossovers = n;
            break;
        case At("GainSwitchUsecSp"):
            v.gainSwitchUsecSp = n;
            break;
        case At("LedOperation"):
            v.ledOperation = n;
            break;
        case At("Xmit10V"):
            v.xmit10V = n & 1;
            if (n > 1)
                notes << Note(a, n, "its lowest bit", n & 1);
            break;
        case At("MasterSlave"):
            v.masterSlave = n;
            break;
        case At("GainSwitchUsecLp"):
            v.gainSwitchUsecLp = n;
            break;
        case BitAt("SwitchModeNoEchoOutput"):
        case BitAt(">FarSetpoint"):
        case BitAt("MidZone"):
        case BitAt("<CloseSetpoint"):
            // The four bit addresses map to which 0 to 3, counted from the first one.
            v.digOuts = WithDigitalOutput(v.digOuts, a - BitAt("SwitchModeNoEchoOutput"), n);
            break;
        default:
            // Addresses that are not listed are ignored without a note.
            break; // the manual-blanking box, and what the window has no field for
        }
    }
    return notes;
}
