// Every factory-defaults row is a set-up the sensors leave the factory with, so the window's
// limits and the fields' ranges must take it for every model the row serves.
#include "core/EditLimits.h"
#include "core/EditValues.h"
#include "core/FieldRanges.h"
#include "core/ModelControls.h"
#include "params/FactoryDefaults.h"
#include "params/FactoryDefaultsTable.h"
#include "sensor/TemperatureConversion.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// The sensor code each part-number family is built as. Rows list further families of the same
// kind beside these; a row with no family of this list copies the values of the row named.
struct Family {
    const char* prefix;
    int32_t code;
};
constexpr Family kFamilies[] = {
    {"730862", 100}, {"730863", 140}, {"730860", 101}, {"730861", 141}, {"730864", 102},
    {"730865", 142}, {"730821", 104}, {"730842", 105}, {"730858", 106}, {"730859", 146},
    {"730868", 107}, {"730869", 147}, {"730866", 106}, {"730867", 146}, {"730883", 106},
    {"730884", 101}, {"730870", 106},
};

// The firmware of a generation: "-6xx" parts carry firmware 60 and later, "-5xx" parts older.
QList<int32_t> FirmwareOf(const QString& pattern) {
    return pattern.mid(7, 1) == QLatin1String("6") ? QList<int32_t>{60, 72}
                                                   : QList<int32_t>{8, 30, 52};
}

struct Model {
    int32_t code;
    int32_t firmware;
};

QList<Model> ModelsOf(const DefaultsRow& row) {
    QList<Model> out;
    for (const QString& pattern :
         QString::fromLatin1(row.patterns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        for (const Family& f : kFamilies)
            if (pattern.startsWith(QLatin1String(f.prefix)))
                for (int32_t fw : FirmwareOf(pattern))
                    out << Model{f.code, fw};
    return out;
}

EditedParameters AsProgrammed(const DefaultSettings& d) {
    EditedParameters v;
    v.range1 = d.range1;
    v.range2 = d.range2;
    v.closeSetpoint = d.closeSetpoint;
    v.farSetpoint = d.farSetpoint;
    v.userSpecMaxRange = d.userMaxRange;
    v.switchMode = d.outputMode == 1;
    v.output1 = d.output1;
    v.output2 = d.output2;
    v.noEchoOutput = d.noEchoOutput;
    v.digOuts = d.digitalOutputs;
    v.hysteresis = d.hysteresis;
    v.averageLen = d.averageLength;
    v.noEchoTimeout = d.noEchoTimeout;
    v.pingInterval = d.pingInterval;
    v.manualTemperature = d.manualTemperature;
    v.userDescription = d.userDescription;
    v.selfHeatAdjDisabled = d.selfHeatAdjDisabled;
    return v;
}

// What the window would refuse of a row on this model, one line per value.
QStringList Refused(const DefaultSettings& d, const SensorDependentValues& r) {
    QStringList out;
    const EditLimits l = EditLimitsFor(r);
    const auto check = [&out](const char* what, double value, double min, double max) {
        if (value < min || value > max)
            out << QStringLiteral("%1 = %2 outside %3 to %4")
                       .arg(what)
                       .arg(value)
                       .arg(min)
                       .arg(max);
    };
    if (ModelControlsFor(r).analogOrSwitchOutput) {
        const int32_t low = DistanceLowerLimit(r, d.minRangeEnabled == 1);
        for (const auto& [what, counts] :
             {std::pair{"range 1", d.range1}, std::pair{"range 2", d.range2},
              std::pair{"close setpoint", d.closeSetpoint},
              std::pair{"far setpoint", d.farSetpoint},
              std::pair{"user maximum range", d.userMaxRange}})
            check(what, counts, low, l.distance.max);
        if (!(d.closeSetpoint < d.farSetpoint - d.farSetpoint * d.hysteresis / 100.0))
            out << QStringLiteral("close setpoint not below the far setpoint's hysteresis band");
        for (const auto& [what, level] :
             {std::pair{"output 1", d.output1}, std::pair{"output 2", d.output2},
              std::pair{"no-echo output", d.noEchoOutput}})
            check(what, level, l.output.min, l.output.max);
        check("hysteresis", d.hysteresis, l.hysteresis.min, l.hysteresis.max);
    }
    check("sample rate", EditValues::SampleRate(d.pingInterval, r.nSecPerT1Tick), l.sampleRate.min,
          l.sampleRate.max);
    check("no-echo time-out", d.noEchoTimeout, l.noEchoTimeout.min, l.noEchoTimeout.max);
    check("preset temperature",
          TemperatureConversion::CountToCelsius(d.manualTemperature, r.LowVoltage),
          l.manualTemperature.min, l.manualTemperature.max);
    out << FieldRanges::OutOfRange(AsProgrammed(d), ModelControlsFor(r));
    return out;
}

TEST(FactoryDefaultsLimits, EveryRowPassesTheLimitsOfEveryModelItServes) {
    for (const DefaultsRow& row : DefaultsRows()) {
        const std::optional<DefaultSettings> d = DefaultsForRow(row.row);
        ASSERT_TRUE(d.has_value()) << row.row;
        const QList<Model> models = ModelsOf(row);
        EXPECT_FALSE(models.isEmpty()) << "row " << row.row << " serves no known family";
        for (const Model& m : models) {
            const SensorDependentValues r =
                OndoModule::SetSensorDependentValues(m.code, m.firmware, 0);
            const QStringList refused = Refused(*d, r);
            EXPECT_TRUE(refused.isEmpty())
                << "row " << row.row << ", code " << m.code << ", firmware " << m.firmware << ": "
                << refused.join(QStringLiteral("; ")).toStdString();
        }
    }
}

TEST(FactoryDefaultsLimits, TheCheckFindsWhatIsOutsideTheLimits) {
    // The same check on a row made wrong shows it can fail: a span starting below the 1-inch
    // floor, 30 V on a 0 to 10 V output and a sample rate above the 210 kHz parts' 50/s.
    DefaultSettings d = *DefaultsForRow(21);
    d.range1 = 100;
    d.output2 = 30000;
    d.pingInterval = 50000; // 100 samples/s in ticks of 200 ns
    const QStringList refused = Refused(d, OndoModule::SetSensorDependentValues(100, 72, 0));
    ASSERT_EQ(refused.size(), 3) << refused.join("; ").toStdString();
    EXPECT_TRUE(refused[0].startsWith("range 1 = 100"));
    EXPECT_TRUE(refused[1].startsWith("output 2 = 30000"));
    EXPECT_TRUE(refused[2].startsWith("sample rate = 100"));
}
} // namespace
