/*
 * Builds the command-line tool's table of sensor parameters. Each row holds a firmware name, an
 * EEPROM address, a shape (typed entry, named choice, index, plain number or sample count), an
 * entry kind and the model feature it needs. `Find` looks a row up by name, ignoring case, and
 * `Has` checks it against a sensor's model controls. `Get` and `Text` read a row's value out of
 * `EditedParameters`. `Assign` parses typed text and stores it, mostly through
 * `RecalledParameters::Apply`, as a recalled file would. Addresses come from `ParameterTable`, so
 * a name missing there throws `std::logic_error` the first time the table is built.
 */
#include "ParameterAccess.h"

#include "core/DisplayTables.h"
#include "core/EditValues.h"
#include "core/ModelControls.h"
#include "core/RecalledParameters.h"
#include "params/ParameterTable.h"
#include "sensitivity/ThresholdModule.h"

#include <stdexcept>
#include <string>

namespace {
using Shape = ParameterAccess::Shape;
using Needs = ParameterAccess::Needs;

using ParameterTable::At;
using ParameterTable::BitAt;

// The tool's names are the firmware names of the parameter table; so is the address.
int AddressOf(const char* name) {
    // An unknown name is a fault in this table, not in the user's input, hence `logic_error`
    // rather than `CliFailure`.
    const ParameterTable::Row* row = ParameterTable::Find(name);
    if (row == nullptr)
        throw std::logic_error(std::string("kesta-cli names a parameter the table lacks: ") + name);
    return row->address;
}

ParameterAccess Entry(const char* name, EntryKind kind, int number, Needs needs = Needs::Always) {
    // Fields go in aggregate order: name, address, shape, kind, number, choices, max, needs. Each
    // helper fills the fields its shape does not use with `Distance`, 0 or an empty list.
    return {QLatin1String(name), AddressOf(name), Shape::Entry, kind, number, {}, 0, needs};
}
ParameterAccess Choice(const char* name, const QStringList& choices, Needs needs = Needs::Always) {
    return {QLatin1String(name),
            AddressOf(name),
            Shape::Choice,
            EntryKind::Distance,
            0,
            choices,
            0,
            needs};
}
ParameterAccess Index(const char* name, int32_t max, Needs needs = Needs::Always) {
    return {
        QLatin1String(name), AddressOf(name), Shape::Index, EntryKind::Distance, 0, {}, max, needs};
}
ParameterAccess Number(const char* name, int32_t max, Needs needs = Needs::Always) {
    return {QLatin1String(name),
            AddressOf(name),
            Shape::Number,
            EntryKind::Distance,
            0,
            {},
            max,
            needs};
}

// Computed at compile time so it can serve as a case label in `Get` and be compared in `Assign`,
// which stores DigOut directly.
constexpr int kDigOutAddress = At("DigOut");
constexpr int kHighestThresholdIndex = ParameterTable::kThresholdMax;
// The averaging length is kept as a power of two; 8 allows up to 256 samples.
constexpr int kHighestAveragingPower = 8;
} // namespace

const QList<ParameterAccess>& ParameterAccessTable::All() {
    using K = EntryKind;
    // Built once on first use. `Find` hands out pointers into this static list, and they stay
    // valid for the program's life.
    static const QList<ParameterAccess> table = {
        Entry("Range1", K::Distance, 1, Needs::Output),
        Entry("Range2", K::Distance, 2, Needs::Output),
        Entry("MilliVolts1", K::Output, 1, Needs::Output),
        Entry("MilliVolts2", K::Output, 2, Needs::Output),
        Entry("LostEchoMilliVolts", K::Output, 3, Needs::Output),
        Choice("SwitchMode", {QStringLiteral("Linear"), QStringLiteral("Switch")}, Needs::Output),
        Entry("CloseSetpointDist", K::Distance, 3, Needs::Output),
        Entry("FarSetpointDist", K::Distance, 4, Needs::Output),
        Entry("Hysteresis", K::Hysteresis, 0, Needs::Output),
        Entry("UserSpecMaxRange", K::Distance, 5, Needs::Output),
        Number("DigOut", 31),
        Entry("PingInterval", K::SampleRate, 0),
        {QStringLiteral("AverageLen"),
         At("AverageLen"),
         Shape::Samples,
         K::Distance,
         0,
         {},
         0,
         Needs::Always},
        Choice("BoxcarAvg", {QStringLiteral("Running"), QStringLiteral("Boxcar")}),
        Entry("NoEchoTimeout", K::NoEchoTimeout, 0),
        Choice("SoftwareTriggerMode",
               {QStringLiteral("Free Running"), QStringLiteral("Software Trigger")}),
        Entry("UserDescrip", K::Description, 0),
        Choice("ManualTemperatureCompensation",
               {QStringLiteral("Automatic"), QStringLiteral("Preset")}),
        Entry("ManualTemperature", K::ManualTemperature, 0),
        Number("SelfHeatAdjDisabled", 1),
        Choice("Xmit10V", {QStringLiteral("Normal Power"), QStringLiteral("High Power")},
               Needs::TransmitPower),
        Choice("MasterSlave",
               {QStringLiteral("Independent"), QStringLiteral("Master"), QStringLiteral("Slave")},
               Needs::MasterSlave),
        Choice("LedOperation",
               {QStringLiteral("Mode 0"), QStringLiteral("Mode 1"), QStringLiteral("Mode 2"),
                QStringLiteral("Mode 3")},
               Needs::Led),
        Number("ECTC", 1, Needs::CloseTargetCheck),
        Index("LpThresh1", kHighestThresholdIndex),
        Index("LpThresh2", kHighestThresholdIndex),
        Index("LpThresh3", kHighestThresholdIndex),
        Index("LpThresh4", kHighestThresholdIndex),
        Entry("LpThresh2Time", K::LpTime, 2),
        Entry("LpThresh3Time", K::LpTime, 3),
        Entry("LpThresh4Time", K::LpTime, 4),
        Entry("GainSwitchUsecLp", K::GainSwitchLp, 0, Needs::LongPingGain),
        Entry("LockOutLp", K::LockOutLp, 0, Needs::LongPingGain),
        Index("SpThresh1", kHighestThresholdIndex, Needs::ShortPing),
        Index("SpThresh2", kHighestThresholdIndex, Needs::ShortPing),
        Index("SpThresh3", kHighestThresholdIndex, Needs::ShortPing),
        Index("SpThresh4", kHighestThresholdIndex, Needs::ShortPing),
        Entry("SpThresh2Time", K::SpTime, 2, Needs::ShortPing),
        Entry("SpThresh3Time", K::SpTime, 3, Needs::ShortPing),
        Entry("SpThresh4Time", K::SpTime, 4, Needs::ShortPing),
        Entry("GainSwitchUsecSp", K::GainSwitchSp, 0, Needs::ShortPing),
        Index("AlternateCrossovers", 15, Needs::ShortPing),
        Entry("LockoutSpTemp1", K::LockoutSp, 1, Needs::ShortPing),
        Entry("LockoutSpTemp2", K::LockoutSp, 2, Needs::ShortPing),
        Entry("LockoutSpTemp3", K::LockoutSp, 3, Needs::ShortPing),
    };
    // Row order is the order the table is listed in; lookups do not depend on it.
    return table;
}

const ParameterAccess* ParameterAccessTable::Find(const QString& name) {
    // A linear, case-insensitive scan that returns the first match, or null when no row has the
    // name.
    for (const ParameterAccess& p : All())
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Lists the accepted values for shapes that have a fixed set. Entry rows, and Number rows whose
// max is not 1 (DigOut, up to 31), give an empty list.
QStringList ParameterAccessTable::Values(const ParameterAccess& p) {
    QStringList values;
    switch (p.shape) {
    case Shape::Choice:
        return p.choices;
    case Shape::Samples:
        // Gives 1, 2, 4 and so on up to 256, the counts as typed, not the stored exponents.
        for (int power = 0; power <= kHighestAveragingPower; ++power)
            values << QString::number(1 << power);
        break;
    case Shape::Index:
        for (int n = 0; n <= p.max; ++n)
            values << QString::number(n);
        break;
    case Shape::Number:
        if (p.max == 1)
            values << QStringLiteral("0") << QStringLiteral("1");
        break;
    case Shape::Entry:
        break;
    }
    return values;
}

bool ParameterAccessTable::Has(const ParameterAccess& p, const SensorDependentValues& record) {
    // Each `Needs` value maps to one flag of the model's controls. The final `false` is reached
    // only for a value outside the listed ones.
    const ModelControls c = ModelControlsFor(record);
    switch (p.needs) {
    case Needs::Always:
        return true;
    case Needs::Output:
        return c.analogOrSwitchOutput;
    case Needs::LongPingGain:
        return c.longPingGain;
    case Needs::ShortPing:
        return c.shortPing;
    case Needs::TransmitPower:
        return c.transmitPower;
    case Needs::MasterSlave:
        return c.masterSlave;
    case Needs::Led:
        return c.ledOperation;
    case Needs::CloseTargetCheck:
        return c.closeTargetCheck;
    }
    return false;
}

int64_t ParameterAccessTable::Get(const ParameterAccess& p, const EditedParameters& v) {
    const int a = p.address;
    // The array fields are matched by address ranges, which assumes each group's addresses run
    // consecutively. The time fields are divided by 2, taking them to be two addresses apart; for
    // example, SpThresh3Time at SpThresh2Time + 2 gives index 1.
    if (a >= At("LockoutSpTemp1") && a <= At("LockoutSpTemp3"))
        return v.lockoutSpTemp[a - At("LockoutSpTemp1")];
    if (a >= At("SpThresh1") && a <= At("SpThresh4"))
        return v.spThresh[a - At("SpThresh1")];
    if (a == At("SpThresh2Time") || a == At("SpThresh3Time") || a == At("SpThresh4Time"))
        return v.spThreshTime[(a - At("SpThresh2Time")) / 2];
    if (a >= At("Thresh1") && a <= At("Thresh4"))
        return v.thresh[a - At("Thresh1")];
    if (a == At("Thresh2Time") || a == At("Thresh3Time") || a == At("Thresh4Time"))
        return v.threshTime[(a - At("Thresh2Time")) / 2];
    // Every case label is an `At` lookup, which therefore has to be constant. An address not
    // listed here, such as UserDescrip's, reads as 0.
    switch (a) {
    case At("SelfHeatAdjDisabled"):
        return v.selfHeatAdjDisabled;
    case At("LockOutLp"):
        return v.lockOutLp;
    case At("Range1"):
        return v.range1;
    case At("Range2"):
        return v.range2;
    case At("mV_or_uA1"):
        return v.output1;
    case At("mV_or_uA2"):
        return v.output2;
    case At("CloseSetpointDist"):
        return v.closeSetpoint;
    case At("FarSetpointDist"):
        return v.farSetpoint;
    case At("SwitchMode"):
        return v.switchMode ? 1 : 0;
    case At("LostEchomV_or_uA"):
        return v.noEchoOutput;
    case kDigOutAddress:
        return v.digOuts;
    case At("Hysteresis"):
        return v.hysteresis;
    case At("AverageLen"):
        return v.averageLen;
    case At("BoxcarAvg"):
        return v.boxcarAvg ? 1 : 0;
    case At("NoEchoTimeout"):
        return v.noEchoTimeout;
    case At("SoftwareTriggerMode"):
        return v.softwareTriggerMode ? 1 : 0;
    case At("ManualTemperatureCompensation"):
        return v.manualTemperatureCompensation ? 1 : 0;
    case At("ManualTemperature"):
        return v.manualTemperature;
    case At("UserSpecMaxRange"):
        return v.userSpecMaxRange;
    case At("PingInterval"):
        return v.pingInterval;
    case At("EnhancedCloseTargetCheck"):
        return v.enhancedCloseTargetCheck ? 1 : 0;
    case At("AlternateCrossovers"):
        return v.alternateCrossovers;
    case At("GainSwitchUsecSp"):
        return v.gainSwitchUsecSp;
    case At("LedOperation"):
        return v.ledOperation;
    case At("Xmit10V"):
        return v.xmit10V;
    case At("MasterSlave"):
        return v.masterSlave;
    case At("GainSwitchUsecLp"):
        return v.gainSwitchUsecLp;
    default:
        return 0;
    }
}

QString ParameterAccessTable::Text(const ParameterAccess& p, const EditedParameters& v,
                                   const EntryContext& context) {
    // `Get` runs for every shape, though Entry rows format from `v` through `EntryText` instead.
    const int64_t n = Get(p, v);
    switch (p.shape) {
    case Shape::Entry:
        return EntryText(p.kind, p.number, v, context);
    case Shape::Choice:
        // A stored number with no matching choice is shown as the bare number.
        return n >= 0 && n < p.choices.size() ? p.choices.at(static_cast<int>(n))
                                              : QString::number(n);
    case Shape::Index:
        // Thresholds as the window lists them: "2.03V (8)".
        if (p.max == kHighestThresholdIndex)
            return ThresholdText(static_cast<int32_t>(n), context.record.LowVoltage);
        return QString::number(n);
    case Shape::Samples:
        // The stored exponent becomes a sample count; for example, 3 shows as "8". Exponents
        // outside 0 to 30 are shown as stored, which keeps the shift in range.
        return n >= 0 && n <= 30 ? QString::number(int64_t{1} << n) : QString::number(n);
    case Shape::Number:
        break;
    }
    return QString::number(n);
}

// Only Samples rows and Entry rows have a unit; choices, indexes and numbers have none, and
// neither does the description.
QString ParameterAccessTable::Unit(const ParameterAccess& p, const EntryContext& context) {
    if (p.shape == Shape::Samples)
        return QStringLiteral("samples");
    if (p.shape != Shape::Entry)
        return QString();
    switch (p.kind) {
    case EntryKind::Distance:
        return DisplayTables::DistanceUnitName(context.distanceUnit);
    case EntryKind::Output:
        // The output unit follows the model's record: mA for a current output, V otherwise.
        return context.record.CurrentOutput ? QStringLiteral("mA") : QStringLiteral("V");
    case EntryKind::Hysteresis:
        return QStringLiteral("%");
    case EntryKind::SampleRate:
        return QStringLiteral("samples/s");
    case EntryKind::NoEchoTimeout:
        return QStringLiteral("samples");
    case EntryKind::ManualTemperature:
        return context.fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
    case EntryKind::LpTime:
    case EntryKind::SpTime:
        return QStringLiteral("ms");
    case EntryKind::GainSwitchLp:
    case EntryKind::GainSwitchSp:
    case EntryKind::LockOutLp:
    case EntryKind::LockoutSp:
        return QStringLiteral("µs");
    case EntryKind::Description:
        break;
    }
    return QString();
}

namespace {
// A whole number in 0..max, or nullopt.
std::optional<int32_t> WholeNumber(const QString& text, int32_t max) {
    // Surrounding spaces are trimmed. With max 31, " 12 " gives 12, while "32", "-1" and "1.5"
    // give nullopt.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > max)
        return std::nullopt;
    return value;
}

// Wraps a single number as a recalled setting, so a typed value goes through the same conversion
// and checks as a value read from a settings file.
void Put(EditedParameters& v, int address, int32_t number, const EntryContext& context) {
    SettingValue value;
    value.number = number;
    RecalledParameters::Apply(v, {RecalledSetting{address, value}}, context.record,
                              context.fahrenheit);
}
} // namespace

// Returns nullopt when the value was stored, or a message when it was refused, in which case `v`
// is left as it was.
std::optional<QString> ParameterAccessTable::Assign(const ParameterAccess& p, const QString& text,
                                                    EditedParameters& v,
                                                    const EntryContext& context) {
    // Prefix for refusals, for example `Range1 = "abc": `.
    const QString head = p.name + QStringLiteral(" = \"") + text + QStringLiteral("\": ");
    switch (p.shape) {
    case Shape::Entry: {
        // The window rewrites what was typed before it keeps it (and checks the typed value).
        const EntryCheck check = CheckEntry(p.kind, p.number, text, context, false);
        if (check.problem)
            return p.name + QStringLiteral(": ") + *check.problem;
        if (p.kind == EntryKind::Description) {
            // The window's box takes no more than the sensor keeps.
            if (text.size() > 32)
                return head + QStringLiteral("32 characters at most");
            v.userDescription = text;
            return std::nullopt;
        }
        // Distances are kept as typed; every other box as the window rewrote it.
        const QString kept = p.kind == EntryKind::Distance ? text : check.text;
        // `EntryValue` turns the kept text into the number the sensor stores, in the context's
        // units.
        const int32_t value = EntryValue(p.kind, kept, context);
        // No field the window edits holds a negative number (and one of them would read as a
        // file's "missing" mark on the way in).
        if (value < 0)
            return head + QStringLiteral("the sensor cannot hold a value below 0");
        Put(v, p.address, value, context);
        return std::nullopt;
    }
    case Shape::Choice: {
        // A choice matches by name, ignoring case, or by position. For MasterSlave, "slave" and
        // "2" both store 2.
        for (int i = 0; i < p.choices.size(); ++i)
            if (p.choices.at(i).compare(text.trimmed(), Qt::CaseInsensitive) == 0 ||
                text.trimmed() == QString::number(i)) {
                Put(v, p.address, i, context);
                return std::nullopt;
            }
        return head + QStringLiteral("choose one of ") + p.choices.join(QStringLiteral(", ")) +
               QStringLiteral(" (or its position from 0)");
    }
    case Shape::Index:
    case Shape::Number: {
        const std::optional<int32_t> n = WholeNumber(text, p.max);
        if (!n)
            return head + QStringLiteral("a whole number from 0 to %1").arg(p.max);
        // DigOut goes straight into `digOuts`; every other index or number row goes through `Put`.
        if (p.address == kDigOutAddress)
            v.digOuts = *n;
        else
            Put(v, p.address, *n, context);
        return std::nullopt;
    }
    case Shape::Samples: {
        // Only exact powers of two up to 256 pass, and the stored value is the exponent: "64"
        // stores 6, while "48" or "512" are refused. When `n` is empty, the loop does not run.
        const std::optional<int32_t> n = WholeNumber(text, 1 << kHighestAveragingPower);
        for (int power = 0; n && power <= kHighestAveragingPower; ++power)
            if (*n == (1 << power)) {
                Put(v, p.address, power, context);
                return std::nullopt;
            }
        return head + QStringLiteral("1, 2, 4, 8, 16, 32, 64, 128 or 256 samples");
    }
    }
    return std::nullopt;
}
