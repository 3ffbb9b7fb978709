#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The factory's threshold sweep: the long-ping detection threshold Thresh1 is stepped through
// 18 levels and the range measured at each, which shows where the threshold crosses the echo.
// Entry i of the table stands for threshold index i + 1.
namespace ThresholdSweep {
inline constexpr int kEntries = 18;
// The level of each entry in volts, as the bench shows it ("1.25" … "2.97").
const std::array<const char*, kEntries>& Volts();
// Threshold index of entry i (0-based).
inline int IndexOf(int entry) {
    return entry + 1;
}

// The file's name: folder-and-stem, running number and ending joined ("C:/Sweeps/unit" "007"
// ".txt"). Empty when the three leave no name.
QString FileName(const QString& stem, const QString& number, const QString& ending);
// The running number after this one, keeping its width ("009" → "010"); nullopt when it is not
// a whole number.
std::optional<QString> NextNumber(const QString& number);

// The file: a heading naming the sensor and the distance unit, then one line per entry with its
// level and measured range (or "not measured").
QStringList FileLines(int idTag, const QString& unit,
                      const std::array<std::optional<QString>, kEntries>& ranges);
} // namespace ThresholdSweep
