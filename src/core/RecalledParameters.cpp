#include "core/RecalledParameters.h"

#include "core/EditValues.h"
#include "core/EntryChecks.h"
#include "core/FieldRanges.h"

#include <cstdlib>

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
    bool noEcho = digOuts & 1;
    bool far = digOuts & 2;
    int mid = EditValues::MidZonePosition((digOuts >> 2) & 3);
    bool close = digOuts & 16;
    switch (which) {
    case 0:
        noEcho = n != 0;
        break;
    case 1:
        far = n != 0;
        break;
    case 2:
        mid = EditValues::MidZonePosition(n);
        break;
    default:
        close = n != 0;
        break;
    }
    return EditValues::DigOuts(noEcho, far, mid, close);
}
} // namespace

QStringList RecalledParameters::Apply(EditedParameters& v, const QList<RecalledSetting>& settings,
                                      const SensorDependentValues& record, bool fahrenheit) {
    QStringList notes;
    const bool timed = KnownFrequency(record.ModelFreq);
    for (const RecalledSetting& setting : settings) {
        if (setting.value.Missing())
            continue;
        const int a = setting.address;
        const int32_t n = setting.value.number;
        const auto lowestBit = [&notes, a, n](auto& field) {
            field = (n & 1) != 0;
            if (n > 1)
                notes << Note(a, n, "its lowest bit", n & 1);
        };
        switch (a) {
        case 8:
        case 9:
        case 10:
            v.lockoutSpTemp[a - 8] = n;
            break;
        case 11:
        case 12:
        case 13:
        case 14:
            v.spThresh[a - 11] = n;
            break;
        case 15:
        case 17:
        case 19:
            if (timed)
                v.spThreshTime[(a - 15) / 2] = n;
            break;
        case 24:
            v.selfHeatAdjDisabled = n == 0 ? 0 : 1;
            break;
        case 28:
            if (timed)
                v.lockOutLp = n;
            break;
        case 30:
        case 31:
        case 32:
        case 33:
            v.thresh[a - 30] = n;
            break;
        case 34:
        case 36:
        case 38:
            if (timed)
                v.threshTime[(a - 34) / 2] = n;
            break;
        case 41:
            v.userDescription = setting.value.isText ? setting.value.text : QString::number(n);
            break;
        case 73:
            v.range1 = n;
            break;
        case 75:
            v.range2 = n;
            break;
        case 77:
            v.output1 = n;
            break;
        case 79:
            v.output2 = n;
            break;
        case 81:
            v.closeSetpoint = n;
            break;
        case 83:
            v.farSetpoint = n;
            break;
        case 85:
            lowestBit(v.switchMode);
            break;
        case 86:
            v.noEchoOutput = n;
            break;
        case 90:
            v.hysteresis = std::abs(n);
            break;
        case 91:
            v.averageLen = n & 15;
            if (n > 15)
                notes << Note(a, n, "its low four bits", n & 15);
            break;
        case 92:
            lowestBit(v.boxcarAvg);
            break;
        case 93:
            v.noEchoTimeout = n;
            break;
        case 94:
            lowestBit(v.softwareTriggerMode);
            break;
        case 95:
            lowestBit(v.manualTemperatureCompensation);
            break;
        case 96: {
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
        case 98:
            v.userSpecMaxRange = n;
            break;
        case 100:
            v.pingInterval = n;
            break;
        case 105:
            v.enhancedCloseTargetCheck = n == 1;
            break;
        case 108:
            v.alternateCrossovers = n;
            break;
        case 117:
            v.gainSwitchUsecSp = n;
            break;
        case 120:
            v.ledOperation = n;
            break;
        case 121:
            v.xmit10V = n & 1;
            if (n > 1)
                notes << Note(a, n, "its lowest bit", n & 1);
            break;
        case 122:
            v.masterSlave = n;
            break;
        case 125:
            v.gainSwitchUsecLp = n;
            break;
        case 257:
        case 258:
        case 259:
        case 260:
            v.digOuts = WithDigitalOutput(v.digOuts, a - 257, n);
            break;
        default:
            break; // the manual-blanking box, and what the window has no field for
        }
    }
    return notes;
}
