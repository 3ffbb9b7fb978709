// The CE test instrument's reply as it comes off the line: any bytes, echoes, noise and cut-off
// records. Parsed and averaged as a reading is.

#include "core/DataqRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<double> numbers = ParseDataqRecords(reply);
    // Each reading has a marker of its own and seven characters after it.
    if (numbers.size() > kMostDataqNumbers || numbers.size() > reply.count("sc") ||
        numbers.size() * (2 + kDataqReadingChars) > reply.size())
        abort();
    for (double v : numbers)
        if (!std::isfinite(v) || std::fabs(v) >= 1e7) // seven characters hold no more
            abort();

    int used = -1;
    const std::optional<double> average = DataqAverage(numbers, &used);
    const int expected =
        std::clamp(int(numbers.size()) - kDataqFirstAveraged, 0, kDataqAveragedCount);
    if (used != expected || average.has_value() != (used > 0))
        abort();
    if (average) {
        // An average lies within what it averages.
        double low = numbers[kDataqFirstAveraged];
        double high = low;
        for (int i = kDataqFirstAveraged; i < kDataqFirstAveraged + used; ++i) {
            low = std::min(low, numbers[i]);
            high = std::max(high, numbers[i]);
        }
        const double slack = 1e-9 * std::max(1.0, std::fabs(high) + std::fabs(low));
        if (*average < low - slack || *average > high + slack)
            abort();
    }
    return 0;
}
