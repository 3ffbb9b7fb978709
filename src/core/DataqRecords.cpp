/*
 * Turns the instrument's reply bytes into readings and averages a fixed window of them; both
 * functions work only on their arguments.
 */
#include "core/DataqRecords.h"

#include <cmath>

namespace {
// A reading is a sign or blank, digits and one decimal point, padded with blanks: what the
// instrument sends. Anything else (an exponent, "nan", letters) is line noise.
std::optional<double> Reading(const QByteArray& text) {
    // "+4.9922" and " -.5" pass; "1e5", "nan", a lone "+", a sign after the first character, or
    // two points are rejected.
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int digits = 0;
    int points = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t.at(i);
        if ((c == '+' || c == '-') && i == 0)
            continue;
        if (c == '.') {
            ++points;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        ++digits;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

QList<double> ParseDataqRecords(const QByteArray& buffer) {
    QList<double> numbers;
    // Example: "sc+4.9922sc+4.9901" gives two numbers. After a bad reading the search restarts
    // just after that marker's "sc", so a real marker inside the rejected seven characters is
    // still found.
    qsizetype at = buffer.indexOf("sc");
    while (at >= 0 && numbers.size() < kMostDataqNumbers) {
        const qsizetype start = at + 2;
        if (start + kDataqReadingChars > buffer.size())
            break;
        if (const std::optional<double> v = Reading(buffer.mid(start, kDataqReadingChars))) {
            numbers << *v;
            at = buffer.indexOf("sc", start + kDataqReadingChars);
        } else {
            at = buffer.indexOf("sc", start);
        }
    }
    return numbers;
}

std::optional<double> DataqAverage(const QList<double>& numbers, int* used) {
    double sum = 0;
    int count = 0;
    // Indices 2 to 6: with 4 numbers, only indices 2 and 3 are averaged and *used is 2; with 2 or
    // fewer numbers, count stays 0.
    for (qsizetype i = kDataqFirstAveraged; i < numbers.size() && count < kDataqAveragedCount;
         ++i) {
        sum += numbers.at(i);
        ++count;
    }
    if (used)
        *used = count;
    if (count == 0)
        return std::nullopt;
    return sum / count;
}
