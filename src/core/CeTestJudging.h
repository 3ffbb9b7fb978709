#pragma once

#include <QDateTime>
#include <QString>

// The CE test's judging rules and the texts its files carry. Pure apart from
// NextOutputFilePath, which looks at the disk.

// The failure reasons a result line can carry.
namespace CeFailure {
inline const QString kRange = QStringLiteral("Range Fail");
inline const QString kVoltage = QStringLiteral("Voltage Fail");
inline const QString kSensorComm = QStringLiteral("Sensor Comm Fail");
inline const QString kVoltsComm = QStringLiteral("Volts Comm Fail");
} // namespace CeFailure

// Pass limits in hundredths: range 14.76 in ± 2.00, output 5.00 V ± 2.00. The instrument reads
// the outputs of ID tags 1 to 8 only (its eight channels).
inline constexpr int kCeRangeCentre = 1476;
inline constexpr int kCeVoltsCentre = 500;
inline constexpr int kCeTolerance = 200;
inline constexpr int kCeLastVoltsIDTag = 8;

// "##0.00": two decimals, at least one digit before the point, never "-0.00".
QString FormatCeNumber(double v);

// The failure reason for one sample from the texts the result line shows: "" (pass),
// "Range Fail" or "Voltage Fail". Texts are compared in hundredths, as whole numbers, so a value
// exactly at a limit passes at both ends. A range failure is not also judged for volts; ID tags
// above 8 are never judged for volts. A text that is no number fails its check.
QString JudgeCeSample(int idTag, const QString& rangeText, const QString& voltsText);

// The first free numbered result path: folder, name, "-", 001 to 999, and the extension of
// basePath ("\" and "/" both separate folders). When all 999 exist, *found is false, the error log
// says so and the result is empty.
QString NextOutputFilePath(const QString& basePath, bool* found = nullptr);

// Date and time in the system's formats, joined by one space (commas, which would split a CSV
// field, become blanks).
QString CeTimeStamp(const QDateTime& when);
