/*
 * Builds the tooltip help for each parameter control of the main window from one constant table.
 * Each row gives a control's object name, its shape, the entry kind a box is checked under, which
 * sensors have the setting, a unit, the firmware field name and a sentence of help.
 * ParameterHelp::For finds the row by name and formats the firmware field through a parameter
 * catalogue built once. It asks ModelControlsFor whether the shown sensor has the setting. For
 * boxes it takes the unit and typed range from the same EditLimits and distance floor the entry
 * checks use. A missing setting replaces the limits with its reason.
 */
#include "core/ParameterHelp.h"

#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "params/ParameterCatalogue.h"
#include "sensor/TemperatureConversion.h"

#include <algorithm>

namespace {
// Which sensors have a control's setting at all.
enum class Needs {
    Always,
    Output,        // an analog or switch output
    LongPingGain,  // firmware 60 and later
    ShortPing,     // the dual-ping units
    TransmitPower, // Plus firmware 60 and later on standard supplies
    MasterSlave,   // firmware 60 and later
    LedOperation,  // firmware 60 and later
    CloseTarget,   // where the check moves the shortest distance
};

// Only Box rows are typed and get numeric limits; List and Switch rows get just their row unit
// and, where the sensor lacks them, the reason.
enum class Shape { Box, List, Switch };

// One control's help row. The row's kind is read only when its shape is Box, so lists and switches
// may carry any kind.
struct Row {
    const char* control;
    Shape shape;
    EntryKind kind; // boxes only
    int number;     // boxes only: as EntryBoxes() numbers them
    Needs needs;
    const char* unit;  // lists and switches; boxes take theirs from the window's units
    const char* field; // firmware name in the parameter catalogue; nullptr: none
    const char* what;
};

using K = EntryKind;
// Lists and switches must still fill the kind field. Description is borrowed because For never
// reads the kind of a non-box, and LimitsOf returns nothing for it anyway.
constexpr K kNone = K::Description; // placeholder kind of lists and switches

// clang-format off
constexpr Row kRows[] = {
    // output page
    {"opLinearMode", Shape::Switch, kNone, 0, Needs::Output, "", "SwitchMode",
     "Linear mode: the analog output follows the distance along the span set below."},
    {"opSwitchMode", Shape::Switch, kNone, 0, Needs::Output, "", "SwitchMode",
     "Switch mode: the output switches on or off by zones set by the close and far setpoints."},
    {"txtRange1", Shape::Box, K::Distance, 1, Needs::Output, "", "Range1",
     "Distance 1 of the linear span: at this distance the output is Output at Distance 1."},
    {"txtVoltsOrMilliamps1", Shape::Box, K::Output, 1, Needs::Output, "", "MilliVolts1",
     "The output the sensor drives at Distance 1."},
    {"txtRange2", Shape::Box, K::Distance, 2, Needs::Output, "", "Range2",
     "Distance 2 of the linear span: at this distance the output is Output at Distance 2. "
     "It must differ from Distance 1; either may be the larger."},
    {"txtVoltsOrMilliamps2", Shape::Box, K::Output, 2, Needs::Output, "", "MilliVolts2",
     "The output the sensor drives at Distance 2."},
    {"txtVorIforNoEcho", Shape::Box, K::Output, 3, Needs::Output, "", "LostEchoMilliVolts",
     "The output the sensor drives once no echo came for the No Echo Timeout."},
    {"txtCloseSetpoint", Shape::Box, K::Distance, 3, Needs::Output, "", "CloseSetpointDist",
     "Switch mode: targets closer than this are in the close zone. It must stay below the far "
     "setpoint less its hysteresis."},
    {"txtFarSetPoint", Shape::Box, K::Distance, 4, Needs::Output, "", "FarSetpointDist",
     "Switch mode: targets farther than this are in the far zone."},
    {"txtHysteresis", Shape::Box, K::Hysteresis, 0, Needs::Output, "", "Hysteresis",
     "Switch mode: how far, as a share of the far setpoint, a target must move back before "
     "the output switches back. Hysteresis is not active when \"No Change\" is selected for "
     "\"Mid Zone\"."},
    {"txtUserSpecMaxRange", Shape::Box, K::Distance, 5, Needs::Output, "", "UserSpecMaxRange",
     "Switch mode: echoes from beyond this distance are ignored, as if there were no echo."},
    {"cboNoEcho", Shape::List, kNone, 0, Needs::Output, "", "DigOut",
     "Switch mode: the output while no echo comes."},
    {"cboGTFS", Shape::List, kNone, 0, Needs::Output, "", "DigOut",
     "Switch mode: the output while the target is beyond the far setpoint."},
    {"cboMidZone", Shape::List, kNone, 0, Needs::Output, "", "DigOut",
     "Switch mode: the output while the target is between the setpoints; No Change keeps what "
     "it was (and turns the hysteresis off)."},
    {"cboLTCS", Shape::List, kNone, 0, Needs::Output, "", "DigOut",
     "Switch mode: the output while the target is closer than the close setpoint."},
    // sampling and miscellaneous page
    {"txtSampleRate", Shape::Box, K::SampleRate, 0, Needs::Always, "", "PingInterval",
     "How many measurements the sensor makes each second."},
    {"cboAverageLength", Shape::List, kNone, 0, Needs::Always, "samples", "AverageLen",
     "How many measurements are averaged into each reading: more is steadier and slower."},
    {"cboAverageType", Shape::List, kNone, 0, Needs::Always, "", "BoxcarAvg",
     "Running: every measurement updates the average. Boxcar: a new reading after each full "
     "set of measurements."},
    {"cboTriggerMode", Shape::List, kNone, 0, Needs::Always, "", "SoftwareTriggerMode",
     "Free Running: the sensor measures at the sample rate. Software Trigger: it measures "
     "only when told to over the bus."},
    {"txtNoEchoTimeout", Shape::Box, K::NoEchoTimeout, 0, Needs::Always, "", "NoEchoTimeout",
     "How many measurements in a row without an echo before the sensor reports no echo."},
    {"txtUserDescription", Shape::Box, K::Description, 0, Needs::Always, "", "UserDescrip",
     "A text of your own kept in the sensor, such as its place in the plant."},
    {"opAutomaticTemperature", Shape::Switch, kNone, 0, Needs::Always, "",
     "ManualTemperatureCompensation",
     "The speed of sound is corrected by the temperature the sensor measures."},
    {"opPresetTemperature", Shape::Switch, kNone, 0, Needs::Always, "",
     "ManualTemperatureCompensation",
     "The speed of sound is corrected by the preset temperature typed beside it."},
    {"txtManualTemperature", Shape::Box, K::ManualTemperature, 0, Needs::Always, "",
     "ManualTemperature", "The air temperature the sensor assumes with Preset chosen."},
    {"chkSelfHeatCorr", Shape::Switch, kNone, 0, Needs::Always, "", "SelfHeatAdjDisabled",
     "Corrects the measured temperature for the sensor's own warming."},
    {"cboTransmitPower", Shape::List, kNone, 0, Needs::TransmitPower, "", "Xmit10V",
     "The transmit power: High Power reaches weaker echoes farther away."},
    {"cboMasterSlave", Shape::List, kNone, 0, Needs::MasterSlave, "", "MasterSlave",
     "How the sensor takes turns with sensors wired to it, so they do not hear each other."},
    {"cboLedOperation", Shape::List, kNone, 0, Needs::LedOperation, "", "LedOperation",
     "What the sensor's LED shows."},
    {"chkECTC", Shape::Switch, kNone, 0, Needs::CloseTarget, "", "ECTC",
     "Checks for targets close to the sensor, which shortens the minimum sensing range to the "
     "distance in the caption."},
    // sensitivity page
    {"cboSensitivity", Shape::List, kNone, 0, Needs::Always, "", nullptr,
     "A preset of the detection settings below for a kind of target; choosing one fills them "
     "in. A custom set shows as such."},
    {"cboLpThresh1", Shape::List, kNone, 0, Needs::Always, "V", "LpThresh1",
     "Long ping: the echo level that counts as a target from the start of listening."},
    {"cboLpThresh2", Shape::List, kNone, 0, Needs::Always, "V", "LpThresh2",
     "Long ping: the echo level from threshold 2's start time on."},
    {"cboLpThresh3", Shape::List, kNone, 0, Needs::Always, "V", "LpThresh3",
     "Long ping: the echo level from threshold 3's start time on."},
    {"cboLpThresh4", Shape::List, kNone, 0, Needs::Always, "V", "LpThresh4",
     "Long ping: the echo level from threshold 4's start time on."},
    {"txtLpThresh2Time", Shape::Box, K::LpTime, 2, Needs::Always, "", "LpThresh2Time",
     "Long ping: when threshold 2 takes over, after the ping."},
    {"txtLpThresh3Time", Shape::Box, K::LpTime, 3, Needs::Always, "", "LpThresh3Time",
     "Long ping: when threshold 3 takes over, after the ping."},
    {"txtLpThresh4Time", Shape::Box, K::LpTime, 4, Needs::Always, "", "LpThresh4Time",
     "Long ping: when threshold 4 takes over, after the ping."},
    {"txtGainSwitchUsecLp", Shape::Box, K::GainSwitchLp, 0, Needs::LongPingGain, "",
     "GainSwitchUsecLp", "Long ping: when the receiver switches from low to high gain."},
    {"txtLpLockout", Shape::Box, K::LockOutLp, 0, Needs::LongPingGain, "", "LockOutLp",
     "Long ping: how long after the ping echoes are ignored while the transducer rings down."},
    {"cboSpThresh1", Shape::List, kNone, 0, Needs::ShortPing, "V", "SpThresh1",
     "Short ping: the echo level that counts as a target from the start of listening."},
    {"cboSpThresh2", Shape::List, kNone, 0, Needs::ShortPing, "V", "SpThresh2",
     "Short ping: the echo level from threshold 2's start time on."},
    {"cboSpThresh3", Shape::List, kNone, 0, Needs::ShortPing, "V", "SpThresh3",
     "Short ping: the echo level from threshold 3's start time on."},
    {"cboSpThresh4", Shape::List, kNone, 0, Needs::ShortPing, "V", "SpThresh4",
     "Short ping: the echo level from threshold 4's start time on."},
    {"txtSpThresh2Time", Shape::Box, K::SpTime, 2, Needs::ShortPing, "", "SpThresh2Time",
     "Short ping: when threshold 2 takes over, after the ping."},
    {"txtSpThresh3Time", Shape::Box, K::SpTime, 3, Needs::ShortPing, "", "SpThresh3Time",
     "Short ping: when threshold 3 takes over, after the ping."},
    {"txtSpThresh4Time", Shape::Box, K::SpTime, 4, Needs::ShortPing, "", "SpThresh4Time",
     "Short ping: when threshold 4 takes over, after the ping."},
    {"txtGainSwitchUsecSp", Shape::Box, K::GainSwitchSp, 0, Needs::ShortPing, "",
     "GainSwitchUsecSp", "Short ping: when the receiver switches from low to high gain."},
    {"cboAlternateCrossovers", Shape::List, kNone, 0, Needs::ShortPing, "",
     "AlternateCrossovers",
     "Short ping: where the short ping stops looking for echoes and the long ping takes over."},
    {"chkManualBlanking", Shape::Switch, kNone, 0, Needs::ShortPing, "", nullptr,
     "Marks the short-ping blanking times as set by hand; the settings files of the models "
     "that have it keep the mark."},
    {"txtSpLockoutTemp1", Shape::Box, K::LockoutSp, 1, Needs::ShortPing, "", "LockoutSpTemp1",
     "Short ping: how long after the ping echoes are ignored at low temperatures."},
    {"txtSpLockoutTemp2", Shape::Box, K::LockoutSp, 2, Needs::ShortPing, "", "LockoutSpTemp2",
     "Short ping: how long after the ping echoes are ignored at middle temperatures."},
    {"txtSpLockoutTemp3", Shape::Box, K::LockoutSp, 3, Needs::ShortPing, "", "LockoutSpTemp3",
     "Short ping: how long after the ping echoes are ignored at high temperatures."},
};
// clang-format on

const Row* RowOf(const QString& control) {
    // A linear scan over the table. The first row whose name matches exactly, case included, wins.
    // The pointer stays valid for the program's life because kRows is static.
    for (const Row& r : kRows)
        if (control == QLatin1String(r.control))
            return &r;
    // An unknown name, which For turns into nullopt.
    return nullptr;
}

// Why the shown sensor lacks a setting; empty when it has it.
QString Missing(Needs needs, const SensorDependentValues& s) {
    // Recomputed on every call from the record, so the answer follows whichever sensor the context
    // currently shows.
    const ModelControls c = ModelControlsFor(s);
    // An empty string means the sensor has the setting. For tests isEmpty, so every reason
    // returned here must be non-empty text.
    switch (needs) {
    case Needs::Always:
        return {};
    case Needs::Output:
        return c.analogOrSwitchOutput ? QString()
                                      : QStringLiteral("This sensor has no analog or switch "
                                                       "output.");
    case Needs::LongPingGain:
        return c.longPingGain ? QString()
                              : QStringLiteral("This sensor's firmware has no such setting "
                                               "(firmware 60 and later).");
    case Needs::ShortPing:
        return c.shortPing ? QString()
                           : QStringLiteral("Only the dual-ping sensors have a short ping.");
    case Needs::TransmitPower:
        return c.transmitPower ? QString()
                               : QStringLiteral("Only Plus sensors with firmware 60 and later "
                                                "on a standard supply have it.");
    case Needs::MasterSlave:
    case Needs::LedOperation:
        return c.masterSlave ? QString()
                             : QStringLiteral("This sensor's firmware has no such setting "
                                              "(firmware 60 and later).");
    case Needs::CloseTarget:
        return c.closeTargetCheck ? QString()
                                  : QStringLiteral("It does not change this sensor's minimum "
                                                   "sensing range.");
    }
    // Reached only for a value outside the enumerators, which is then treated like Always.
    return {};
}

// The picture string fixes the decimals shown: two for outputs and sample rates, three for
// threshold times, one for temperatures.
QString Picture(double value, const char* picture) {
    return DisplayTables::FormatNumber(value, QLatin1String(picture));
}

QString Micro() {
    // U+00B5, the micro sign, then 's': the microsecond unit of the gain-switch and lockout boxes.
    return QString(QChar(0xB5)) + QLatin1Char('s');
}

// The unit a box is typed in and its lowest and highest accepted values as typed.
struct BoxLimits {
    QString unit;
    QString min;
    QString max;
    QString note; // after the range, e.g. the step
};

// Takes a box's unit and typed range from the window's EditLimits and units in the context.
// closeTargetCheck matters only to distance boxes, through the model's distance floor.
BoxLimits LimitsOf(const Row& r, const EntryContext& c, bool closeTargetCheck) {
    const EditLimits& l = c.limits;
    // Integer limits are shown without decimals; for example, 0 and 50 become "0" and "50".
    const auto range = [](int32_t lo, int32_t hi) {
        return std::pair{QString::number(lo), QString::number(hi)};
    };
    // Chooses by the row's kind, not its control name, so boxes of one kind share one rule; for
    // example, the three long-ping time boxes show the same limits.
    switch (r.kind) {
    // The lower end comes from DistanceLowerLimit, not l.distance.min, so a model whose
    // close-target check is ticked shows its shorter minimum. Both ends are converted into the
    // chosen distance unit.
    case K::Distance: {
        const int unit = c.distanceUnit;
        return {DisplayTables::DistanceUnitName(unit),
                DisplayTables::DistanceText(DistanceLowerLimit(c.record, closeTargetCheck), unit),
                DisplayTables::DistanceText(l.distance.max, unit),
                {}};
    }
    // For shortens this unit to " %" in the range sentence, giving text such as "0 to 50 %".
    case K::Hysteresis: {
        const auto [lo, hi] = range(l.hysteresis.min, l.hysteresis.max);
        return {QStringLiteral("% of the far setpoint"), lo, hi, {}};
    }
    // Output limits are held in thousandths of the unit shown. A maximum of 20000 reads 20.00, in
    // mA when the record says the output is current and in V otherwise.
    case K::Output:
        return {c.record.CurrentOutput ? QStringLiteral("mA") : QStringLiteral("V"),
                Picture(l.output.min / 1000.0, "##0.00"),
                Picture(l.output.max / 1000.0, "##0.00"),
                {}};
    case K::SampleRate:
        return {QStringLiteral("samples/s"),
                Picture(l.sampleRate.min, "##0.00"),
                Picture(l.sampleRate.max, "##0.00"),
                {}};
    case K::NoEchoTimeout: {
        const auto [lo, hi] = range(l.noEchoTimeout.min, l.noEchoTimeout.max);
        return {QStringLiteral("samples"), lo, hi, {}};
    }
    // The limits are in Celsius. With Fahrenheit chosen, each end is converted before it is
    // formatted with one decimal.
    case K::ManualTemperature: {
        const auto shown = [&c](int32_t celsius) {
            return Picture(c.fahrenheit ? TemperatureConversion::CelsiusToFahrenheit(celsius)
                                        : celsius,
                           "##0.0");
        };
        return {QString(QChar(0xB0)) + (c.fahrenheit ? QLatin1Char('F') : QLatin1Char('C')),
                shown(l.manualTemperature.min),
                shown(l.manualTemperature.max),
                {}};
    }
    // Both pings share one threshold-time limit, held in microseconds and shown in milliseconds;
    // for example, 1500 becomes 1.500.
    case K::LpTime:
    case K::SpTime:
        return {QStringLiteral("msec after the ping"),
                Picture(l.thresholdTime.min / 1000.0, "###0.000"),
                Picture(l.thresholdTime.max / 1000.0, "###0.000"),
                {}};
    // The gain-switch and lockout limits are whole microseconds. Only the short-ping lockout adds
    // a step note.
    case K::GainSwitchLp: {
        const auto [lo, hi] = range(l.gainSwitchLp.min, l.gainSwitchLp.max);
        return {Micro(), lo, hi, {}};
    }
    case K::GainSwitchSp: {
        const auto [lo, hi] = range(l.gainSwitchSp.min, l.gainSwitchSp.max);
        return {Micro(), lo, hi, {}};
    }
    case K::LockOutLp: {
        const auto [lo, hi] = range(l.lockOutLp.min, l.lockOutLp.max);
        return {Micro(), lo, hi, {}};
    }
    case K::LockoutSp: {
        const auto [lo, hi] = range(l.lockoutSp.min, l.lockoutSp.max);
        // For appends the note after the unit, giving text such as "0 to 4000 µs, kept in steps of
        // 10 µs".
        return {Micro(), lo, hi, QStringLiteral(", kept in steps of 10 ") + Micro()};
    }
    // The description box has no numeric range. For gives it its own character rule before ever
    // calling here.
    case K::Description:
        break;
    }
    // Empty limits for Description and for any kind not listed above.
    return {};
}

// The catalogue is built on first use and shared by every later lookup. The language guarantees
// the static is initialised only once, even if first calls race.
const Settings& Catalogue() {
    static const Settings catalogue = [] {
        Settings s;
        BuildParameterCatalogue(s);
        return s;
    }();
    return catalogue;
}

// "LinearModeRange2 [75:76]", as settings files and the waveform files' EEPROM list name it.
QString FieldText(const char* firmwareName) {
    // The sensitivity preset and the manual-blanking mark have no firmware field, so their field
    // text stays empty.
    if (!firmwareName)
        return {};
    const Setting& s = Catalogue().item(QLatin1String(firmwareName));
    // Joins the catalogue's friendly name with the byte span from ParameterAddressRange, giving
    // the form in the comment above.
    return s.NameUserFriendly() + QStringLiteral(" [") +
           ParameterAddressRange(s.Address(), s.ByteCount()) + QLatin1Char(']');
}
} // namespace

const QStringList& ParameterHelp::Controls() {
    // Built once from the table, so callers get the controls in kRows order.
    static const QStringList names = [] {
        QStringList out;
        for (const Row& r : kRows)
            out << QLatin1String(r.control);
        return out;
    }();
    return names;
}

std::optional<ParameterHelpText>
ParameterHelp::For(const QString& control, const EntryContext& context, bool closeTargetCheck) {
    const Row* r = RowOf(control);
    if (!r)
        return std::nullopt;
    ParameterHelpText h;
    // what and unit come straight from the row; a box's unit is replaced below by the one LimitsOf
    // derives.
    h.what = QLatin1String(r->what);
    h.field = FieldText(r->field);
    h.unit = QLatin1String(r->unit);
    // Availability is judged for every shape, so lists and switches can also carry the reason the
    // sensor lacks them.
    const QString missing = Missing(r->needs, context.record);
    h.onThisSensor = missing.isEmpty();
    if (r->shape == Shape::Box) {
        // The user description is the only Box with the Description kind. Its rule is about
        // characters and length, not a number range.
        if (r->kind == K::Description) {
            h.limits = QStringLiteral("Up to 32 characters: letters, digits, blanks and the "
                                      "printable signs.");
        } else {
            const BoxLimits b = LimitsOf(*r, context, closeTargetCheck);
            h.unit = b.unit;
            h.minText = b.min;
            h.maxText = b.max;
            // The range sentence uses a short unit: one starting with '%' becomes " %", and any
            // other is cut to its first word. For example, "msec after the ping" gives "0.000 to
            // 2.000 msec", while h.unit keeps the whole phrase.
            const QString unitText =
                b.unit.startsWith(QLatin1Char('%'))
                    ? QStringLiteral(" %")
                    : QLatin1Char(' ') + b.unit.section(QLatin1Char(' '), 0, 0);
            h.limits = b.min + QStringLiteral(" to ") + b.max + unitText + b.note;
        }
    }
    // Runs after the box branch so that a missing setting overrides any computed limits. The
    // limits become the reason and min and max are cleared, while unit and field stay.
    if (!h.onThisSensor) {
        h.limits = missing;
        h.minText.clear();
        h.maxText.clear();
    }
    return h;
}
