/*
 * Checks parameter values against what their EEPROM fields can hold, taking each field's minimum
 * and maximum from ParameterTable rows. ForRecalledAddress maps a settings-file address to a named
 * range, and RecalledOutOfRange words a refused recalled value. OutOfRange feeds every value
 * through one Check collector in programming order, skipping groups the model's controls leave
 * out, and returns the collected lines.
 */
#include "core/FieldRanges.h"

#include "params/ParameterCatalogue.h"
#include "params/ParameterTable.h"

#include <array>
#include <limits>

namespace {
// The description may be no longer than the table's width for the UserDescription field.
constexpr int kDescriptionLength = ParameterTable::Named("UserDescription").width;
// The compile fails unless the table's highest threshold index is the index count less one, e.g.
// 19 for 20 entries, so both name the same table.
static_assert(ParameterTable::kThresholdMax == FieldRanges::kThresholdIndexCount - 1);

QString RangeText(int64_t min, int64_t max) {
    return QString::number(min) + QStringLiteral(" to ") + QString::number(max);
}

// Collects the values that do not fit their fields.
class Check {
public:
    // Both bounds are inclusive; each value outside adds one line, so the list keeps the order of
    // the calls.
    void Number(const ParameterTable::Row& field, int64_t value) {
        if (value < field.min || value > field.max)
            m_found << TableName(field.property) + QStringLiteral(" = ") + QString::number(value) +
                           QStringLiteral(" is outside ") + RangeText(field.min, field.max);
    }
    // Fields and values pair by position; the shared N makes arrays of different lengths fail to
    // compile.
    template <size_t N>
    void Numbers(const std::array<const ParameterTable::Row*, N>& fields,
                 const std::array<int32_t, N>& values) {
        for (size_t i = 0; i < N; ++i)
            Number(*fields[i], values[i]);
    }
    // Only codes 32 to 126 count as printable, so a tab or any non-ASCII character refuses the
    // text. Empty text passes.
    void Description(const QString& text) {
        bool printable = true;
        for (QChar c : text)
            printable = printable && c.unicode() >= 32 && c.unicode() <= 126;
        if (!printable || text.size() > kDescriptionLength)
            m_found << QStringLiteral("UserDescription \"") + text +
                           QStringLiteral("\" is not 0 to 32 printable characters");
    }
    QStringList Found() const { return m_found; }

private:
    QStringList m_found;
};
} // namespace

// The description is tested first because its address would otherwise be looked up as a number.
// Recalled rows take RecalledMax, not the row's own max. Bit rows run from 0, and the first row
// with the address wins.
std::optional<FieldRange> FieldRanges::ForRecalledAddress(int address) {
    if (address == ParameterTable::At("UserDescription"))
        return std::nullopt; // text: checked as a description, not as a number
    if (const ParameterTable::Row* r = ParameterTable::FindRecalled(address))
        return FieldRange{TableName(r->friendlyName), r->min, ParameterTable::RecalledMax(*r)};
    for (const ParameterTable::BitRow& b : ParameterTable::kBitRows)
        if (b.address == address)
            return FieldRange{TableName(b.friendlyName), 0, b.max};
    return std::nullopt;
}

QString FieldRanges::RecalledOutOfRange(int address, const FieldRange& range, int64_t value) {
    return QStringLiteral("Recalled ") + range.name + QStringLiteral(" [") +
           QString::number(address) + QStringLiteral("] = ") + QString::number(value) +
           QStringLiteral(" is outside ") + RangeText(range.min, range.max);
}

// The five distances are checked only for models with an analog or switch output; the remaining
// groups follow their model controls.
QStringList FieldRanges::OutOfRange(const EditedParameters& v, const ModelControls& c) {
    using ParameterTable::Named;
    Check k;
    if (c.analogOrSwitchOutput) {
        k.Number(Named("Range1"), v.range1);
        k.Number(Named("Range2"), v.range2);
        k.Number(Named("CloseSetpointDist"), v.closeSetpoint);
        k.Number(Named("FarSetpointDist"), v.farSetpoint);
        k.Number(Named("UserSpecMaxRange"), v.userSpecMaxRange);
    }
    k.Number(Named("mV_or_uA1"), v.output1);
    k.Number(Named("mV_or_uA2"), v.output2);
    k.Number(Named("LostEchomV_or_uA"), v.noEchoOutput);
    k.Number(Named("DigOuts"), v.digOuts);
    k.Number(Named("Hysteresis"), v.hysteresis);
    k.Number(Named("AverageLen"), v.averageLen);
    k.Number(Named("NoEchoTimeout"), v.noEchoTimeout);
    k.Number(Named("PingInterval"), v.pingInterval);
    k.Number(Named("ManualTemperature"), v.manualTemperature);
    k.Description(v.userDescription);
    k.Number(Named("SelfHeatAdjDisabled"), v.selfHeatAdjDisabled);
    k.Numbers<4>({&Named("Thresh1"), &Named("Thresh2"), &Named("Thresh3"), &Named("Thresh4")},
                 v.thresh);
    k.Numbers<3>({&Named("Thresh2Time"), &Named("Thresh3Time"), &Named("Thresh4Time")},
                 v.threshTime);
    if (c.longPingGain) {
        k.Number(Named("GainSwitchUsecLp"), v.gainSwitchUsecLp);
        k.Number(Named("LockOutLp"), v.lockOutLp);
    }
    if (c.shortPing) {
        k.Numbers<4>(
            {&Named("SpThresh1"), &Named("SpThresh2"), &Named("SpThresh3"), &Named("SpThresh4")},
            v.spThresh);
        k.Numbers<3>({&Named("SpThresh2Time"), &Named("SpThresh3Time"), &Named("SpThresh4Time")},
                     v.spThreshTime);
        k.Number(Named("GainSwitchUsecSp"), v.gainSwitchUsecSp);
        k.Number(Named("AlternateCrossovers"), v.alternateCrossovers);
        k.Numbers<3>({&Named("LockoutSpTemp1"), &Named("LockoutSpTemp2"), &Named("LockoutSpTemp3")},
                     v.lockoutSpTemp);
    }
    if (c.transmitPower)
        k.Number(Named("Xmit10V"), v.xmit10V);
    if (c.masterSlave)
        k.Number(Named("MasterSlave"), v.masterSlave);
    if (c.ledOperation)
        k.Number(Named("LedOperation"), v.ledOperation);
    return k.Found();
}
