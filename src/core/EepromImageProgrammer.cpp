/*
 * Writes an image, or a fixed list of values, into a sensor and then reads every written value
 * back. kAccess pairs each property name with a read lambda and a write lambda over the Sensor
 * getters and setters. ProgramEepromImage first confirms that every numeric image parameter has an
 * entry in kAccess. It then sends the maintenance command and walks the image twice with
 * ForEachGiven: once to write, once to compare. ProgramPropertyValues checks every value's range
 * and table entry, and only then sends the command, writes in list order and reads back. Any
 * failed lookup throws KestaError before the first frame goes out.
 */
#include "core/EepromImageProgrammer.h"

#include "base/DiagnosticLog.h"
#include "base/KestaError.h"
#include "core/AccessCodes.h"
#include "core/Maintenance.h"
#include "sensor/Sensor.h"

#include <algorithm>

namespace {
// How a named entry of an image reaches its Sensor property. Yes/no properties travel as 0 and 1
// like the file gives them.
struct PropertyAccess {
    // Matched by text against ImageParameter::property, so the two names must be spelled the same.
    const char* property;
    // Captureless lambdas convert to these plain function pointers, which lets the table be a
    // constant array.
    int32_t (*read)(Sensor&);
    void (*write)(Sensor&, int32_t);
};

// #P turns the argument into the lookup name, and Set##P builds the setter name, so each entry's
// name is exactly the getter's name.
#define KESTA_NUMBER(P)                                                                            \
    PropertyAccess {                                                                               \
#P, [](Sensor & s) { return s.P(); }, [](Sensor & s, int32_t v) { s.Set##P(v); }           \
    }
// Any nonzero value sets true, and a read gives 1 or 0. A written 5 therefore reads back as 1 and
// is listed as not verified.
#define KESTA_YES_NO(P)                                                                            \
    PropertyAccess {                                                                               \
#P, [](Sensor & s) -> int32_t { return s.P() ? 1 : 0; },                                   \
                                                              [](Sensor & s,                       \
                                                                 int32_t v) { s.Set##P(v != 0); }  \
    }

// Lookup is a linear search by name, so the order here has no effect; the programming order comes
// from ImageParameters(). If a name appeared twice, the first entry would win.
const PropertyAccess kAccess[] = {
    KESTA_NUMBER(SerNum),
    KESTA_NUMBER(RangeCal),
    KESTA_NUMBER(TemperatureCal),
    KESTA_NUMBER(ExtraCaptureEnableTime1),
    KESTA_NUMBER(ExtraCaptureEnableTime2),
    KESTA_NUMBER(ExtraCaptureEnableTime3),
    KESTA_NUMBER(LockoutSpTemp1),
    KESTA_NUMBER(LockoutSpTemp2),
    KESTA_NUMBER(LockoutSpTemp3),
    KESTA_NUMBER(SpThresh1),
    KESTA_NUMBER(SpThresh2),
    KESTA_NUMBER(SpThresh3),
    KESTA_NUMBER(SpThresh4),
    KESTA_NUMBER(SpThresh2Time),
    KESTA_NUMBER(SpThresh3Time),
    KESTA_NUMBER(SpThresh4Time),
    KESTA_NUMBER(EnableErrors),
    KESTA_NUMBER(CalVal10V),
    KESTA_NUMBER(SelfHeatAdjDisabled),
    KESTA_NUMBER(LockOutLp),
    KESTA_NUMBER(Thresh1),
    KESTA_NUMBER(Thresh2),
    KESTA_NUMBER(Thresh3),
    KESTA_NUMBER(Thresh4),
    KESTA_NUMBER(Thresh2Time),
    KESTA_NUMBER(Thresh3Time),
    KESTA_NUMBER(Thresh4Time),
    KESTA_NUMBER(Range1),
    KESTA_NUMBER(Range2),
    KESTA_NUMBER(mV_or_uA1),
    KESTA_NUMBER(mV_or_uA2),
    KESTA_NUMBER(CloseSetpointDist),
    KESTA_NUMBER(FarSetpointDist),
    KESTA_YES_NO(SwitchMode),
    KESTA_NUMBER(LostEchomV_or_uA),
    PropertyAccess{"DigOuts", [](Sensor& s) { return DigitalOutputsOf(s); },
                   [](Sensor& s, int32_t v) { s.SetDigOuts(v); }},
    KESTA_NUMBER(Hysteresis),
    KESTA_NUMBER(AverageLen),
    KESTA_YES_NO(BoxcarAvg),
    KESTA_NUMBER(NoEchoTimeout),
    KESTA_YES_NO(SoftwareTriggerMode),
    KESTA_YES_NO(ManualTemperatureCompensation),
    KESTA_NUMBER(ManualTemperature),
    KESTA_NUMBER(UserSpecMaxRange),
    KESTA_NUMBER(PingInterval),
    KESTA_NUMBER(Errors),
    KESTA_YES_NO(EnhancedCloseTargetCheck),
    KESTA_YES_NO(AbsoluteTargetStrength),
    KESTA_NUMBER(LockoutEnableTemperature),
    KESTA_NUMBER(AlternateCrossovers),
    KESTA_NUMBER(GainSwitchUsecSp),
    KESTA_NUMBER(GainSwitchUsecLp),
    KESTA_NUMBER(LedOperation),
    KESTA_NUMBER(Xmit10V),
    KESTA_NUMBER(MasterSlave),
};
#undef KESTA_NUMBER
#undef KESTA_YES_NO

// Every lookup in this file goes through here. A name that is not in the table throws
// kInvalidArgument, with a message naming the property.
const PropertyAccess& AccessFor(const ImageParameter& p) {
    const auto* found =
        std::find_if(std::begin(kAccess), std::end(kAccess), [&](const PropertyAccess& a) {
            return QLatin1String(a.property) == QLatin1String(p.property);
        });
    if (found == std::end(kAccess))
        throw KestaError(KestaError::kInvalidArgument,
                         QStringLiteral("No sensor property for %1; nothing was sent.")
                             .arg(QLatin1String(p.property)),
                         QStringLiteral("ProgramEepromImage"));
    return *found;
}

// The quotes make leading or trailing blanks visible when two descriptions differ.
QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Visits what the image gives in programming order: named entries (the description among them),
// then raw bytes by address.
template <typename Named, typename Description, typename Raw>
void ForEachGiven(const EepromImage& image, Named named, Description description, Raw raw) {
    // Index i points into both ImageParameters() and image.numbers, so the two lists must stay in
    // the same order. The Text parameter is taken from userDescription instead of numbers[i].
    const auto parameters = ImageParameters();
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].kind == ImageValueKind::Text) {
            if (image.userDescription)
                description(*image.userDescription);
        } else if (image.numbers[i]) {
            named(AccessFor(parameters[i]), *image.numbers[i]);
        }
    }
    // Raw bytes come after all named entries, and only addresses the image gives a value for are
    // visited.
    for (int address = 0; address < kImageByteCount; ++address)
        if (const std::optional<uint8_t> b = image.rawBytes[static_cast<size_t>(address)])
            raw(address, static_cast<int32_t>(*b));
}
} // namespace

// The diagnostic texts name ProgramEepromModule.ProgramPendingValues, so that is the string to
// search for in the log.
ImageProgrammingResult ProgramEepromImage(Sensor& sensor, const EepromImage& image, int* written) {
    LogDiagnostic(QStringLiteral("ProgramEepromModule.ProgramPendingValues - start"));
    // Every property must be reachable before the first frame, so a gap in the table cannot
    // leave a half-programmed sensor.
    for (const ImageParameter& p : ImageParameters())
        if (p.kind != ImageValueKind::Text)
            AccessFor(p);

    // *written is updated after each completed write. If a write throws, the caller sees how many
    // values were sent before it.
    ImageProgrammingResult result;
    const auto count = [&] {
        ++result.programmed;
        if (written)
            *written = result.programmed;
    };
    // This is reset before the maintenance command, so a link error on that command reports 0.
    if (written)
        *written = 0;
    // The command is sent once, with the maintenance access code and this sensor's ID tag, before
    // any value.
    SendMaintenanceCommand(sensor.Link(), AccessCodes::MaintenanceCode(), sensor.IDTag());
    ForEachGiven(
        image,
        [&](const PropertyAccess& a, int32_t v) {
            // The count is taken only after the write returns, so a write that throws is not
            // counted.
            a.write(sensor, v);
            count();
        },
        [&](const QString& text) {
            sensor.SetUserDescription(text);
            count();
        },
        [&](int address, int32_t v) {
            sensor.WriteEEPROMByte(address, v);
            count();
        });

    // The second pass visits exactly the entries written and in the same order. No restart happens
    // between writing and reading.
    ForEachGiven(
        image,
        [&](const PropertyAccess& a, int32_t wrote) {
            // For yes/no properties, both sides are 0 or 1.
            const int32_t holds = a.read(sensor);
            if (holds != wrote)
                result.notVerified << ParameterMismatch{
                    QLatin1String(a.property), QString::number(wrote), QString::number(holds)};
        },
        [&](const QString& wrote) {
            const QString holds = sensor.UserDescription();
            if (holds != wrote)
                result.notVerified << ParameterMismatch{QStringLiteral("UserDescription"),
                                                        Quoted(wrote), Quoted(holds)};
        },
        [&](int address, int32_t wrote) {
            // Each byte is read back from the address it was written to and compared as an
            // integer.
            const int32_t holds = sensor.ReadEEPROMByte(address);
            if (holds != wrote)
                result.notVerified
                    << ParameterMismatch{QStringLiteral("ADDRESS_%1").arg(address),
                                         QString::number(wrote), QString::number(holds)};
        });
    LogDiagnostic(QStringLiteral("ProgramEepromModule.ProgramPendingValues - end"));
    return result;
}

namespace {
// Supplies the field's minimum and maximum. A name that is not among the image parameters throws
// before anything is sent.
const ImageParameter& ParameterFor(const char* property) {
    for (const ImageParameter& p : ImageParameters())
        if (QLatin1String(p.property) == QLatin1String(property))
            return p;
    throw KestaError(
        KestaError::kInvalidArgument,
        QStringLiteral("No sensor property %1; nothing was sent.").arg(QLatin1String(property)),
        QStringLiteral("ProgramPropertyValues"));
}
} // namespace

ImageProgrammingResult ProgramPropertyValues(Sensor& sensor, const QList<PropertyValue>& values) {
    // Every value is validated before the maintenance command. Text parameters are refused, and
    // the limits are inclusive.
    for (const PropertyValue& v : values) {
        const ImageParameter& p = ParameterFor(v.property);
        if (p.kind == ImageValueKind::Text || v.value < p.minimum || v.value > p.maximum)
            throw KestaError(KestaError::kInvalidArgument,
                             QStringLiteral("%1 must be between %2 and %3; %4 was not sent.")
                                 .arg(QLatin1String(v.property))
                                 .arg(p.minimum)
                                 .arg(p.maximum)
                                 .arg(v.value),
                             QStringLiteral("ProgramPropertyValues"));
        // Called only for its throw: it confirms the property has a table entry while nothing has
        // been sent yet.
        AccessFor(p);
    }
    ImageProgrammingResult result;
    SendMaintenanceCommand(sensor.Link(), AccessCodes::MaintenanceCode(), sensor.IDTag());
    // Writes go in list order with no progress counter. A link error part-way leaves the earlier
    // values in the sensor.
    for (const PropertyValue& v : values) {
        AccessFor(ParameterFor(v.property)).write(sensor, v.value);
        ++result.programmed;
    }
    // Reading back starts only after every write is done.
    for (const PropertyValue& v : values) {
        const int32_t holds = AccessFor(ParameterFor(v.property)).read(sensor);
        if (holds != v.value)
            result.notVerified << ParameterMismatch{
                QLatin1String(v.property), QString::number(v.value), QString::number(holds)};
    }
    return result;
}
