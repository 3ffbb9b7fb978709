#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// The instrument's reply as a stream of records: each the marker "sc" and a 7-character reading
// in volts ("+4.9922"). These two are pure so that the parser can be tested and fuzzed alone.

// The readings after each "sc" marker, in order, at most kMostDataqNumbers. A marker whose seven
// characters are cut off by the end of the buffer, or do not read as a finite decimal number, is
// not a reading: it is skipped and the scan goes on right after the marker.
inline constexpr int kMostDataqNumbers = 21;
inline constexpr int kDataqReadingChars = 7;
QList<double> ParseDataqRecords(const QByteArray& buffer);

// The average of the 3rd to the 7th reading (the first two scans of a new scan list are left
// out while the instrument settles), divided by how many of them there are: fewer readings give
// the average of those read, not a fifth of their sum. nullopt when there is no 3rd reading.
// *used says how many readings were averaged (0 to 5).
inline constexpr int kDataqFirstAveraged = 2; // index of the 3rd reading
inline constexpr int kDataqAveragedCount = 5;
std::optional<double> DataqAverage(const QList<double>& numbers, int* used = nullptr);
