#include "ParameterAccess.h"

#include "core/DisplayTables.h"
#include "core/EditValues.h"
#include "core/ModelControls.h"
#include "core/RecalledParameters.h"
#include "sensitivity/ThresholdModule.h"

namespace {
using Shape = ParameterAccess::Shape;
using Needs = ParameterAccess::Needs;

ParameterAccess Entry(const char* name, int address, EntryKind kind, int number,
                      Needs needs = Needs::Always) {
    return {QLatin1String(name), address, Shape::Entry, kind, number, {}, 0, needs};
}
ParameterAccess Choice(const char* name, int address, const QStringList& choices,
                       Needs needs = Needs::Always) {
    return {QLatin1String(name), address, Shape::Choice, EntryKind::Distance, 0, choices, 0, needs};
}
ParameterAccess Index(const char* name, int address, int32_t max, Needs needs = Needs::Always) {
    return {QLatin1String(name), address, Shape::Index, EntryKind::Distance, 0, {}, max, needs};
}
ParameterAccess Number(const char* name, int address, int32_t max, Needs needs = Needs::Always) {
    return {QLatin1String(name), address, Shape::Number, EntryKind::Distance, 0, {}, max, needs};
}

constexpr int kDigOutAddress = 88;
constexpr int kDescriptionAddress = 41;
constexpr int kHighestThresholdIndex = 19;
constexpr int kHighestAveragingPower = 8;
} // namespace

const QList<ParameterAccess>& ParameterAccessTable::All() {
    using K = EntryKind;
    static const QList<ParameterAccess> table = {
        Entry("Range1", 73, K::Distance, 1, Needs::Output),
        Entry("Range2", 75, K::Distance, 2, Needs::Output),
        Entry("MilliVolts1", 77, K::Output, 1, Needs::Output),
        Entry("MilliVolts2", 79, K::Output, 2, Needs::Output),
        Entry("LostEchoMilliVolts", 86, K::Output, 3, Needs::Output),
        Choice("SwitchMode", 85, {QStringLiteral("Linear"), QStringLiteral("Switch")},
               Needs::Output),
        Entry("CloseSetpointDist", 81, K::Distance, 3, Needs::Output),
        Entry("FarSetpointDist", 83, K::Distance, 4, Needs::Output),
        Entry("Hysteresis", 90, K::Hysteresis, 0, Needs::Output),
        Entry("UserSpecMaxRange", 98, K::Distance, 5, Needs::Output),
        Number("DigOut", kDigOutAddress, 31),
        Entry("PingInterval", 100, K::SampleRate, 0),
        {QStringLiteral("AverageLen"), 91, Shape::Samples, K::Distance, 0, {}, 0, Needs::Always},
        Choice("BoxcarAvg", 92, {QStringLiteral("Running"), QStringLiteral("Boxcar")}),
        Entry("NoEchoTimeout", 93, K::NoEchoTimeout, 0),
        Choice("SoftwareTriggerMode", 94,
               {QStringLiteral("Free Running"), QStringLiteral("Software Trigger")}),
        Entry("UserDescrip", kDescriptionAddress, K::Description, 0),
        Choice("ManualTemperatureCompensation", 95,
               {QStringLiteral("Automatic"), QStringLiteral("Preset")}),
        Entry("ManualTemperature", 96, K::ManualTemperature, 0),
        Number("SelfHeatAdjDisabled", 24, 1),
        Choice("Xmit10V", 121, {QStringLiteral("Normal Power"), QStringLiteral("High Power")},
               Needs::TransmitPower),
        Choice("MasterSlave", 122,
               {QStringLiteral("Independent"), QStringLiteral("Master"), QStringLiteral("Slave")},
               Needs::MasterSlave),
        Choice("LedOperation", 120,
               {QStringLiteral("Mode 0"), QStringLiteral("Mode 1"), QStringLiteral("Mode 2"),
                QStringLiteral("Mode 3")},
               Needs::Led),
        Number("ECTC", 105, 1, Needs::CloseTargetCheck),
        Index("LpThresh1", 30, kHighestThresholdIndex),
        Index("LpThresh2", 31, kHighestThresholdIndex),
        Index("LpThresh3", 32, kHighestThresholdIndex),
        Index("LpThresh4", 33, kHighestThresholdIndex),
        Entry("LpThresh2Time", 34, K::LpTime, 2),
        Entry("LpThresh3Time", 36, K::LpTime, 3),
        Entry("LpThresh4Time", 38, K::LpTime, 4),
        Entry("GainSwitchUsecLp", 125, K::GainSwitchLp, 0, Needs::LongPingGain),
        Entry("LockOutLp", 28, K::LockOutLp, 0, Needs::LongPingGain),
        Index("SpThresh1", 11, kHighestThresholdIndex, Needs::ShortPing),
        Index("SpThresh2", 12, kHighestThresholdIndex, Needs::ShortPing),
        Index("SpThresh3", 13, kHighestThresholdIndex, Needs::ShortPing),
        Index("SpThresh4", 14, kHighestThresholdIndex, Needs::ShortPing),
        Entry("SpThresh2Time", 15, K::SpTime, 2, Needs::ShortPing),
        Entry("SpThresh3Time", 17, K::SpTime, 3, Needs::ShortPing),
        Entry("SpThresh4Time", 19, K::SpTime, 4, Needs::ShortPing),
        Entry("GainSwitchUsecSp", 117, K::GainSwitchSp, 0, Needs::ShortPing),
        Index("AlternateCrossovers", 108, 15, Needs::ShortPing),
        Entry("LockoutSpTemp1", 8, K::LockoutSp, 1, Needs::ShortPing),
        Entry("LockoutSpTemp2", 9, K::LockoutSp, 2, Needs::ShortPing),
        Entry("LockoutSpTemp3", 10, K::LockoutSp, 3, Needs::ShortPing),
    };
    return table;
}

const ParameterAccess* ParameterAccessTable::Find(const QString& name) {
    for (const ParameterAccess& p : All())
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QStringList ParameterAccessTable::Values(const ParameterAccess& p) {
    QStringList values;
    switch (p.shape) {
    case Shape::Choice:
        return p.choices;
    case Shape::Samples:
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
    if (a >= 8 && a <= 10)
        return v.lockoutSpTemp[a - 8];
    if (a >= 11 && a <= 14)
        return v.spThresh[a - 11];
    if (a == 15 || a == 17 || a == 19)
        return v.spThreshTime[(a - 15) / 2];
    if (a >= 30 && a <= 33)
        return v.thresh[a - 30];
    if (a == 34 || a == 36 || a == 38)
        return v.threshTime[(a - 34) / 2];
    switch (a) {
    case 24:
        return v.selfHeatAdjDisabled;
    case 28:
        return v.lockOutLp;
    case 73:
        return v.range1;
    case 75:
        return v.range2;
    case 77:
        return v.output1;
    case 79:
        return v.output2;
    case 81:
        return v.closeSetpoint;
    case 83:
        return v.farSetpoint;
    case 85:
        return v.switchMode ? 1 : 0;
    case 86:
        return v.noEchoOutput;
    case kDigOutAddress:
        return v.digOuts;
    case 90:
        return v.hysteresis;
    case 91:
        return v.averageLen;
    case 92:
        return v.boxcarAvg ? 1 : 0;
    case 93:
        return v.noEchoTimeout;
    case 94:
        return v.softwareTriggerMode ? 1 : 0;
    case 95:
        return v.manualTemperatureCompensation ? 1 : 0;
    case 96:
        return v.manualTemperature;
    case 98:
        return v.userSpecMaxRange;
    case 100:
        return v.pingInterval;
    case 105:
        return v.enhancedCloseTargetCheck ? 1 : 0;
    case 108:
        return v.alternateCrossovers;
    case 117:
        return v.gainSwitchUsecSp;
    case 120:
        return v.ledOperation;
    case 121:
        return v.xmit10V;
    case 122:
        return v.masterSlave;
    case 125:
        return v.gainSwitchUsecLp;
    default:
        return 0;
    }
}

QString ParameterAccessTable::Text(const ParameterAccess& p, const EditedParameters& v,
                                   const EntryContext& context) {
    const int64_t n = Get(p, v);
    switch (p.shape) {
    case Shape::Entry:
        return EntryText(p.kind, p.number, v, context);
    case Shape::Choice:
        return n >= 0 && n < p.choices.size() ? p.choices.at(static_cast<int>(n))
                                              : QString::number(n);
    case Shape::Index:
        // Thresholds as the window lists them: "2.03V (8)".
        if (p.max == kHighestThresholdIndex)
            return ThresholdText(static_cast<int32_t>(n), context.record.LowVoltage);
        return QString::number(n);
    case Shape::Samples:
        return n >= 0 && n <= 30 ? QString::number(int64_t{1} << n) : QString::number(n);
    case Shape::Number:
        break;
    }
    return QString::number(n);
}

QString ParameterAccessTable::Unit(const ParameterAccess& p, const EntryContext& context) {
    if (p.shape == Shape::Samples)
        return QStringLiteral("samples");
    if (p.shape != Shape::Entry)
        return QString();
    switch (p.kind) {
    case EntryKind::Distance:
        return DisplayTables::DistanceUnitName(context.distanceUnit);
    case EntryKind::Output:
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
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > max)
        return std::nullopt;
    return value;
}

void Put(EditedParameters& v, int address, int32_t number, const EntryContext& context) {
    SettingValue value;
    value.number = number;
    RecalledParameters::Apply(v, {RecalledSetting{address, value}}, context.record,
                              context.fahrenheit);
}
} // namespace

std::optional<QString> ParameterAccessTable::Assign(const ParameterAccess& p, const QString& text,
                                                    EditedParameters& v,
                                                    const EntryContext& context) {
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
        const int32_t value = EntryValue(p.kind, kept, context);
        // No field the window edits holds a negative number (and one of them would read as a
        // file's "missing" mark on the way in).
        if (value < 0)
            return head + QStringLiteral("the sensor cannot hold a value below 0");
        Put(v, p.address, value, context);
        return std::nullopt;
    }
    case Shape::Choice: {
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
        if (p.address == kDigOutAddress)
            v.digOuts = *n;
        else
            Put(v, p.address, *n, context);
        return std::nullopt;
    }
    case Shape::Samples: {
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
