/*
 * Formats a threshold sweep's file: its name, the running number for the next file, and its lines,
 * one per threshold level.
 */
#include "core/ThresholdSweep.h"

#include <limits>

const std::array<const char*, ThresholdSweep::kEntries>& ThresholdSweep::Volts() {
    static const std::array<const char*, kEntries> volts = {
        "1.25", "1.41", "1.46", "1.56", "1.67", "1.72", "1.88", "2.03", "2.08",
        "2.19", "2.29", "2.34", "2.50", "2.66", "2.71", "2.81", "2.92", "2.97"};
    return volts;
}

QString ThresholdSweep::FileName(const QString& stem, const QString& number,
                                 const QString& ending) {
    // Each part is trimmed before joining, so stray spaces from entry fields stay out of the name;
    // if all three parts are empty, the name is empty.
    const QString name = stem.trimmed() + number.trimmed() + ending.trimmed();
    return name;
}

std::optional<QString> ThresholdSweep::NextNumber(const QString& number) {
    const QString t = number.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    // Refuses text that does not parse, negative numbers, a leading plus sign, and the largest
    // value, whose successor would overflow.
    if (!ok || n < 0 || t.startsWith(QLatin1Char('+')) ||
        n == std::numeric_limits<qlonglong>::max())
        return std::nullopt;
    // Pads back to the original width with zeros: "009" gives "010", while "99" gives "100" and
    // grows past the width.
    return QString::number(n + 1).rightJustified(static_cast<int>(t.size()), QLatin1Char('0'));
}

QStringList ThresholdSweep::FileLines(int idTag, const QString& unit,
                                      const std::array<std::optional<QString>, kEntries>& ranges) {
    QStringList lines;
    lines << QStringLiteral("Threshold sweep of sensor ID Tag %1 (Thresh1 level, range in %2)")
                 .arg(idTag)
                 .arg(unit);
    // Each entry prints as threshold index i + 1 together with its volts label and its range text.
    for (int i = 0; i < kEntries; ++i)
        lines << QStringLiteral("Thresh1 = %1 (%2 V): %3")
                     .arg(IndexOf(i))
                     .arg(QLatin1String(Volts()[static_cast<size_t>(i)]))
                     .arg(ranges[static_cast<size_t>(i)].value_or(QStringLiteral("not measured")));
    return lines;
}
