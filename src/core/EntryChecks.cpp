/*
 * Checks the main window's entry boxes against a sensor's EditLimits and converts between box text
 * and stored units. CheckEntry and CheckDistance judge one entry: each returns the text to show,
 * and a message when the entry is refused. EntryText renders a stored value the way its box shows
 * it, and EntryValue parses box text back into stored units. FirstEntryProblem walks EntryBoxes in
 * order and skips boxes that EntryRelevant rules out. It re-renders each remaining value with
 * EntryText, checks it, and returns the first message. Values equal to the held (sensor) copy skip
 * the limit checks. Distance counts may be adjusted in place along the way.
 */
#include "core/EntryChecks.h"

#include "base/Numbers.h"
#include "core/DisplayTables.h"
#include "core/EditValues.h"
#include "core/ModelControls.h"
#include "sensor/TemperatureConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {
// The picture string is passed to DisplayTables unchanged; it sets the digits shown for the
// number.
QString Picture(double value, const char* picture) {
    return DisplayTables::FormatNumber(value, QLatin1String(picture));
}

// Only these frequencies get Timer1 conversions in this file. For any other ModelFreq, the time
// boxes render as empty text and parse to 0.
bool KnownFrequency(int32_t freq) {
    return freq == 95 || freq == 150 || freq == 210;
}

// The limit problem of a value, or none; `show` writes a limit as the message quotes it.
std::optional<QString> OutOfRange(double value, const EditLimit& limit, const QString& low,
                                  const QString& high, const std::function<QString(int32_t)>& show,
                                  const QString& tail) {
    // Both limits are inclusive, and the minimum is tested first. The value stays a double, so
    // fractions are compared exactly against the integer limits.
    if (value < limit.min)
        return low + show(limit.min) + tail;
    if (value > limit.max)
        return high + show(limit.max) + tail;
    return std::nullopt;
}

QString Plain(int32_t v) {
    return QString::number(v);
}

// The microsecond boxes: their message head and limit.
std::pair<QString, EditLimit> MicrosecondBox(EntryKind kind, int number, const EditLimits& l) {
    // The number picks the temperature range and is clamped to 1..3: 2 gives "Mid", and 7 gives
    // "Highest".
    switch (kind) {
    case EntryKind::GainSwitchLp:
        return {QStringLiteral("Long Ping Gain Switch Time must be "), l.gainSwitchLp};
    case EntryKind::GainSwitchSp:
        return {QStringLiteral("Short Ping Gain Switch Time must be "), l.gainSwitchSp};
    case EntryKind::LockOutLp:
        return {QStringLiteral("Long Ping Gain Blanking Time must be "), l.lockOutLp};
    default: {
        static const char* ranges[] = {"Lowest", "Mid", "Highest"};
        return {QStringLiteral("Short Ping Blanking for the ") +
                    QLatin1String(ranges[std::clamp(number, 1, 3) - 1]) +
                    QStringLiteral(" Temperature Range must be "),
                l.lockoutSp};
    }
    }
}
} // namespace

// held skips only the limit checks. The not-a-number test, the Description character test and the
// zero sample rate are checked even when held is true.
EntryCheck CheckEntry(EntryKind kind, int number, const QString& text, const EntryContext& c,
                      bool held) {
    // Text that is no number (pasted, or typed past the key filter) is never taken as 0.
    if (kind != EntryKind::Description && !text.trimmed().isEmpty() && !EditValues::IsNumber(text))
        return {text, QStringLiteral("\"%1\" is not a number.").arg(text.trimmed())};
    // Empty text reads as 0 here, and then meets the limits like any typed value.
    const double value = EditValues::Number(text);
    const EditLimits& limits = c.limits;
    const auto check = [held](double v, const EditLimit& l, const QString& low, const QString& high,
                              const std::function<QString(int32_t)>& show,
                              const QString& tail) -> std::optional<QString> {
        if (held)
            return std::nullopt;
        return OutOfRange(v, l, low, high, show, tail);
    };
    switch (kind) {
    // Distances are judged in CheckDistance, so their text passes through unchanged. Description
    // characters outside printable ASCII (32 to 126) are refused.
    case EntryKind::Distance:
    case EntryKind::Description: {
        if (kind == EntryKind::Description)
            for (QChar ch : text)
                if (ch.unicode() < 32 || ch.unicode() > 126)
                    return {text, QStringLiteral("User Description contains an illegal character")};
        return {text, std::nullopt};
    }
    case EntryKind::Hysteresis: {
        // The sign is dropped, so -15 is shown and checked as 15, the same value EntryValue
        // stores.
        const int32_t h = std::abs(SaturatedInt32(value));
        if (!held && h > limits.hysteresis.max)
            return {QString::number(h), QStringLiteral("Hysteresis must be <= ") +
                                            QString::number(limits.hysteresis.max) +
                                            QStringLiteral(" %")};
        return {QString::number(h), std::nullopt};
    }
    case EntryKind::Output: {
        const QString head =
            QStringLiteral("Linear Output ") +
            (c.record.CurrentOutput ? QStringLiteral("Currents") : QStringLiteral("Voltages"));
        // The check runs in mV or µA, the same rounding EntryValue applies. The limit is divided
        // by 1000 to quote it in the unit typed.
        return {Picture(value, "##0.00"),
                check(
                    EditValues::Thousandths(value), limits.output,
                    head + QStringLiteral(" must be >= "), head + QStringLiteral(" must be <= "),
                    [](int32_t v) { return Picture(v / 1000.0, "##0.00"); }, QString())};
    }
    case EntryKind::SampleRate: {
        const QString shown = Picture(value, "##0.00");
        // An exact 0 is refused whether held or not: PingInterval would return 0 for it.
        if (value == 0.0)
            return {shown, QStringLiteral("Sample Rate must be non-zero")};
        return {shown, check(
                           value, limits.sampleRate, QStringLiteral("Sample Rate must be >= "),
                           QStringLiteral("Sample Rate must be <= "),
                           [](int32_t v) { return Picture(v, "###.00"); },
                           QStringLiteral(" Samples/sec."))};
    }
    case EntryKind::NoEchoTimeout:
        // The check runs on the SaturatedInt32 result, the value EntryValue stores, rather than on
        // the typed double.
        return {QString::number(SaturatedInt32(value)),
                check(static_cast<double>(SaturatedInt32(value)), limits.noEchoTimeout,
                      QStringLiteral("The No Echo Timeout must be >= "),
                      QStringLiteral("The No Echo Timeout must be <= "), Plain, QString())};
    case EntryKind::ManualTemperature: {
        const bool fahrenheit = c.fahrenheit;
        // The limits are in Celsius, so a Fahrenheit entry is converted first (212 °F → 100 °C),
        // and the quoted limit is converted back.
        const double celsius = fahrenheit ? (value - 32.0) * 5.0 / 9.0 : value;
        const auto shown = [fahrenheit](int32_t celsiusLimit) {
            return Picture(fahrenheit ? TemperatureConversion::CelsiusToFahrenheit(celsiusLimit)
                                      : celsiusLimit,
                           "##0.0");
        };
        return {Picture(value, "##0.0"),
                check(celsius, limits.manualTemperature,
                      QStringLiteral("Preset Temperature must be >= "),
                      QStringLiteral("Preset Temperature must be <= "), shown, QString())};
    }
    case EntryKind::LpTime:
    case EntryKind::SpTime: {
        const QString head = (kind == EntryKind::LpTime ? QStringLiteral("Long Ping Threshold ")
                                                        : QStringLiteral("Short Ping Threshold ")) +
                             QString::number(number) + QStringLiteral(" Time must be ");
        // The box shows milliseconds but the limit is in µs: 1.5 ms is checked as 1500.
        return {Picture(value, "###0.000"),
                check(
                    value * 1000.0, limits.thresholdTime, head + QStringLiteral(">= "),
                    head + QStringLiteral("<= "),
                    [](int32_t us) { return Picture(us / 1000.0, "###0.000"); },
                    QStringLiteral("."))};
    }
    case EntryKind::GainSwitchLp:
    case EntryKind::GainSwitchSp:
    case EntryKind::LockOutLp:
    case EntryKind::LockoutSp: {
        const auto [head, limit] = MicrosecondBox(kind, number, limits);
        // Blanking of the short ping is kept in steps of 10 µs: show what will be kept.
        const int64_t us = kind == EntryKind::LockoutSp
                               ? int64_t{EditValues::TenMicroseconds(value)} * 10
                               : SaturatedInt32(std::round(value));
        // The check runs on the value that will be stored. A short-ping blanking of 25 µs is kept
        // as 3 steps, so it shows and is checked as 30.
        return {QString::number(us),
                check(static_cast<double>(us), limit, head + QStringLiteral(">= "),
                      head + QStringLiteral("<= "), Plain, QStringLiteral(" microseconds."))};
    }
    }
    return {text, std::nullopt};
}

// Counts are in 1/128 inch. held skips the minimum, the maximum and the one-count adjustment. The
// equal-ranges and close-setpoint tests still run.
DistanceCheck CheckDistance(DistanceEntry entry, int32_t counts, const DistanceValues& v,
                            const EntryContext& c, bool held) {
    const int unit = c.distanceUnit;
    const QString unitName = DisplayTables::DistanceUnitName(unit);
    const auto text = [unit](int32_t n) { return DisplayTables::DistanceText(n, unit); };
    const SensorDependentValues& r = c.record;
    // The minimum depends on the close-target check state that the caller passes in v.
    const int32_t minimum = DistanceLowerLimit(r, v.closeTargetCheck);
    DistanceCheck result;
    // Typing the minimum in a coarse unit can land one count short of it; that is the minimum.
    result.counts = counts == minimum - 1 && !held ? minimum : counts;
    if (!held && result.counts < minimum) {
        QString message =
            QStringLiteral("Distance must be >= ") + text(minimum) + QLatin1Char(' ') + unitName;
        // This applies to dual-ping models that offer the close-target check while it is off. The
        // message also quotes the minimum that applies with the check selected.
        if (r.DualPingUnit && ModelControlsFor(r).closeTargetCheck && !v.closeTargetCheck)
            message += QStringLiteral(" OR >= ") + text(DistanceMinimum(r, true)) +
                       QLatin1Char(' ') + unitName + QStringLiteral(" with ' ") +
                       c.closeTargetCaption + QStringLiteral(" ' selected.");
        result.problem = message;
        return result;
    }
    if (!held && result.counts > c.limits.distance.max) {
        result.problem = QStringLiteral("Distance must be <= ") + text(c.limits.distance.max) +
                         QLatin1Char(' ') + unitName;
        return result;
    }
    if (entry == DistanceEntry::Range1 || entry == DistanceEntry::Range2) {
        const int32_t other = entry == DistanceEntry::Range1 ? v.range2 : v.range1;
        // In linear mode, Range1 and Range2 may not be equal. withPartners marks that the problem
        // involves the other box too.
        if (v.linearMode && result.counts == other) {
            result.problem = QStringLiteral("Distances in the linear mode must not be equal.");
            result.withPartners = true;
        }
    }
    if (entry == DistanceEntry::CloseSetpoint) {
        const double far = v.farSetpoint;
        // For example, far 1280 with hysteresis 10 gives 1152: a close setpoint of 1151 passes and
        // 1152 fails. The sign of hysteresis is ignored.
        if (!(result.counts < far - far * std::abs(v.hysteresis) / 100.0)) {
            result.problem = QStringLiteral(
                "Close Setpoint must be < Far Setpoint - (Far Setpoint X Hysteresis/100).");
            result.withPartners = true;
        }
    }
    return result;
}

namespace {
// Keeps only the first space-separated word of the text.
QString MsecText(int32_t ticks, int32_t freq) {
    return OndoModule::Timer1UnitsToMSecText(ticks, freq).section(QLatin1Char(' '), 0, 0);
}
} // namespace

// number picks the field: Distance 1..5 maps to range1, range2, close, far and user maximum.
// Output 1..3 maps to output1, output2 and the no-echo output. Out-of-range numbers are clamped.
QString EntryText(EntryKind kind, int number, const EditedParameters& v, const EntryContext& c) {
    const int32_t freq = c.record.ModelFreq;
    const int i = std::clamp(number, 1, 4) - 1;
    switch (kind) {
    case EntryKind::Distance: {
        const std::array<int32_t, 5> d = {v.range1, v.range2, v.closeSetpoint, v.farSetpoint,
                                          v.userSpecMaxRange};
        return DisplayTables::DistanceText(d[std::clamp(number, 1, 5) - 1], c.distanceUnit);
    }
    case EntryKind::Hysteresis:
        return QString::number(v.hysteresis);
    case EntryKind::Output:
        // Stored thousandths are divided by 1000, so 2500 shows as volts or mA.
        return Picture(std::array{v.output1, v.output2, v.noEchoOutput}[std::min(i, 2)] / 1000.0,
                       "##0.00");
    case EntryKind::SampleRate:
        // A ping interval of 0 renders as a rate of 0.
        return Picture(EditValues::SampleRate(v.pingInterval, c.record.nSecPerT1Tick), "##0.00");
    case EntryKind::NoEchoTimeout:
        return QString::number(v.noEchoTimeout);
    case EntryKind::ManualTemperature: {
        const double celsius =
            TemperatureConversion::CountToCelsius(v.manualTemperature, c.record.LowVoltage);
        return Picture(c.fahrenheit ? TemperatureConversion::CelsiusToFahrenheit(celsius) : celsius,
                       "##0.0");
    }
    case EntryKind::Description:
        return v.userDescription;
    case EntryKind::LpTime:
    case EntryKind::SpTime: {
        const auto& times = kind == EntryKind::LpTime ? v.threshTime : v.spThreshTime;
        // For an unknown frequency the text is empty. FirstEntryProblem then checks it as 0 unless
        // the field is held.
        return KnownFrequency(freq) ? MsecText(times[std::clamp(number, 2, 4) - 2], freq)
                                    : QString();
    }
    case EntryKind::GainSwitchLp:
        return QString::number(v.gainSwitchUsecLp);
    case EntryKind::GainSwitchSp:
        return QString::number(v.gainSwitchUsecSp);
    case EntryKind::LockOutLp:
        // Stored as Timer1 ticks and shown as whole microseconds.
        return KnownFrequency(freq)
                   ? QString::number(std::lround(OndoModule::Timer1UnitsToUSec(v.lockOutLp, freq)))
                   : QString();
    case EntryKind::LockoutSp:
        // Stored in 10 µs steps: 3 shows as 30. The int64 keeps the multiplication from
        // overflowing.
        return QString::number(int64_t{v.lockoutSpTemp[std::min(i, 2)]} * 10);
    }
    return QString();
}

// This is the inverse of EntryText, giving the stored value for a box's text. Description and
// unknown-frequency times give 0.
int32_t EntryValue(EntryKind kind, const QString& text, const EntryContext& c) {
    const double n = EditValues::Number(text);
    const int32_t freq = c.record.ModelFreq;
    switch (kind) {
    case EntryKind::Distance:
        return DisplayTables::DistanceCounts(n, c.distanceUnit);
    case EntryKind::Hysteresis:
        return std::abs(SaturatedInt32(n));
    case EntryKind::Output:
        return EditValues::Thousandths(n);
    case EntryKind::SampleRate:
        return EditValues::PingInterval(n, c.record.nSecPerT1Tick);
    case EntryKind::NoEchoTimeout:
        return SaturatedInt32(n);
    case EntryKind::ManualTemperature:
        return EditValues::TemperatureCount(c.fahrenheit ? (n - 32.0) * 5.0 / 9.0 : n,
                                            c.record.LowVoltage);
    case EntryKind::Description:
        return 0;
    case EntryKind::LpTime:
    case EntryKind::SpTime:
        return KnownFrequency(freq) ? OndoModule::MSecToTimer1Units(n, freq) : 0;
    case EntryKind::GainSwitchLp:
    case EntryKind::GainSwitchSp:
        return SaturatedInt32(std::round(n));
    case EntryKind::LockOutLp:
        // The box holds microseconds; MSecToTimer1Units takes milliseconds, hence the division by
        // 1000.
        return KnownFrequency(freq) ? OndoModule::MSecToTimer1Units(n / 1000.0, freq) : 0;
    case EntryKind::LockoutSp:
        return EditValues::TenMicroseconds(n);
    }
    return 0;
}

// The order decides which problem FirstEntryProblem reports first. The far setpoint (4) and
// hysteresis come before the close setpoint (3), whose test depends on both.
const std::vector<EntryBox>& EntryBoxes() {
    using K = EntryKind;
    static const std::vector<EntryBox> boxes = {
        {K::Distance, 1},
        {K::Output, 1},
        {K::Distance, 2},
        {K::Output, 2},
        {K::Output, 3},
        {K::Distance, 4},
        {K::Hysteresis, 0},
        {K::Distance, 3},
        {K::Distance, 5},
        {K::SampleRate, 0},
        {K::NoEchoTimeout, 0},
        {K::Description, 0},
        {K::ManualTemperature, 0},
        {K::LpTime, 2},
        {K::LpTime, 3},
        {K::LpTime, 4},
        {K::GainSwitchLp, 0},
        {K::LockOutLp, 0},
        {K::SpTime, 2},
        {K::SpTime, 3},
        {K::SpTime, 4},
        {K::GainSwitchSp, 0},
        {K::LockoutSp, 1},
        {K::LockoutSp, 2},
        {K::LockoutSp, 3},
    };
    return boxes;
}

// Boxes not named in the switch, including the long-ping threshold times, are always checked.
bool EntryRelevant(const EntryBox& box, const SensorDependentValues& record) {
    const ModelControls c = ModelControlsFor(record);
    switch (box.kind) {
    // Both output modes' values are written whichever mode is chosen, so both are checked.
    case EntryKind::Distance:
    case EntryKind::Output:
    case EntryKind::Hysteresis:
        return c.analogOrSwitchOutput;
    case EntryKind::GainSwitchLp:
    case EntryKind::LockOutLp:
        return c.longPingGain;
    case EntryKind::SpTime:
    case EntryKind::GainSwitchSp:
    case EntryKind::LockoutSp:
        return c.shortPing;
    default:
        return true;
    }
}

namespace {
// Const or not, as the record is.
template <class Record> auto* DistanceOf(Record& v, DistanceEntry entry) {
    // As a template, the same switch returns a const pointer for the held record and a writable
    // one for FirstEntryProblem's write-back. UserSpecMaxRange falls through to the last return.
    switch (entry) {
    case DistanceEntry::Range1:
        return &v.range1;
    case DistanceEntry::Range2:
        return &v.range2;
    case DistanceEntry::CloseSetpoint:
        return &v.closeSetpoint;
    case DistanceEntry::FarSetpoint:
        return &v.farSetpoint;
    case DistanceEntry::UserSpecMaxRange:
        break;
    }
    return &v.userSpecMaxRange;
}

// A distance is left alone when it and the distances checked together with it are the sensor's.
bool DistanceUntouched(DistanceEntry entry, const EditedParameters& v, const EditedParameters& h) {
    // The close setpoint is checked against the far setpoint and hysteresis, so a change to either
    // one brings it back into the check.
    switch (entry) {
    case DistanceEntry::Range1:
    case DistanceEntry::Range2:
        return v.range1 == h.range1 && v.range2 == h.range2;
    case DistanceEntry::CloseSetpoint:
        return v.closeSetpoint == h.closeSetpoint && v.farSetpoint == h.farSetpoint &&
               v.hysteresis == h.hysteresis;
    case DistanceEntry::FarSetpoint:
        return v.farSetpoint == h.farSetpoint;
    case DistanceEntry::UserSpecMaxRange:
        break;
    }
    return v.userSpecMaxRange == h.userSpecMaxRange;
}

} // namespace

int32_t DistanceField(DistanceEntry entry, const EditedParameters& values) {
    // This reads through the const overload of DistanceOf.
    return *DistanceOf(values, entry);
}

std::optional<int64_t> EntryField(const EntryBox& b, const EditedParameters& v) {
    // Returns the stored field compared with the held copy. Distance and Description give nullopt,
    // so they are never treated as untouched here.
    const int i = std::max(b.number, 1);
    switch (b.kind) {
    case EntryKind::Output:
        // Number 3 maps to noEchoOutput; any larger number is clamped to it.
        return std::array{v.output1, v.output2, v.noEchoOutput}[std::min(i, 3) - 1];
    case EntryKind::Hysteresis:
        return v.hysteresis;
    case EntryKind::SampleRate:
        return v.pingInterval;
    case EntryKind::NoEchoTimeout:
        return v.noEchoTimeout;
    case EntryKind::ManualTemperature:
        return v.manualTemperature;
    case EntryKind::LpTime:
        return v.threshTime[std::clamp(i, 2, 4) - 2];
    case EntryKind::SpTime:
        return v.spThreshTime[std::clamp(i, 2, 4) - 2];
    case EntryKind::GainSwitchLp:
        return v.gainSwitchUsecLp;
    case EntryKind::GainSwitchSp:
        return v.gainSwitchUsecSp;
    case EntryKind::LockOutLp:
        return v.lockOutLp;
    case EntryKind::LockoutSp:
        return v.lockoutSpTemp[std::min(i, 3) - 1];
    default:
        return std::nullopt;
    }
}

// values may be changed in place, because distance counts can be snapped to their minimum.
// Checking stops at the first problem, so boxes after it are not examined.
std::optional<QString> FirstEntryProblem(EditedParameters& values, const EditedParameters& held,
                                         const EntryContext& context) {
    for (const EntryBox& box : EntryBoxes()) {
        if (!EntryRelevant(box, context.record))
            continue;
        if (box.kind == EntryKind::Distance) {
            // Box number n becomes DistanceEntry n - 1, in the same order EntryText uses for its
            // distance array.
            const auto entry = static_cast<DistanceEntry>(std::clamp(box.number, 1, 5) - 1);
            if (DistanceUntouched(entry, values, held))
                continue;
            // Linear mode is taken as the opposite of switchMode, and the close-target state comes
            // from enhancedCloseTargetCheck.
            const DistanceValues others{values.range1,           values.range2,
                                        values.closeSetpoint,    values.farSetpoint,
                                        values.userSpecMaxRange, values.hysteresis,
                                        !values.switchMode,      values.enhancedCloseTargetCheck};
            const int32_t counts = *DistanceOf(values, entry);
            const DistanceCheck check =
                CheckDistance(entry, counts, others, context, counts == DistanceField(entry, held));
            if (check.problem)
                return check.problem;
            *DistanceOf(values, entry) = check.counts;
            continue;
        }
        const std::optional<int64_t> field = EntryField(box, values);
        // Untouched needs a field and an equal held value; the optional comparison checks both.
        const bool untouched = field && field == EntryField(box, held);
        // The text checked is what EntryText renders from the stored value, so the display
        // rounding is part of what the limits see.
        const EntryCheck check =
            CheckEntry(box.kind, box.number, EntryText(box.kind, box.number, values, context),
                       context, untouched);
        if (check.problem)
            return check.problem;
    }
    return std::nullopt;
}
