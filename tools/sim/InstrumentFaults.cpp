#include "InstrumentFaults.h"

#include <QStringList>

namespace kestasim {

namespace {
constexpr int kReadingChars = 9; // "sc" and seven characters

int Pick(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
} // namespace

double InstrumentFaults::Offset(int channel) const {
    const auto it = offsetVolts.find(channel);
    return it == offsetVolts.end() ? 0.0 : it->second;
}

QString InstrumentFaults::Describe() const {
    QStringList parts;
    if (silent)
        parts << QStringLiteral("silent");
    if (garbageShare > 0.0)
        parts << QStringLiteral("garbage %1%").arg(garbageShare * 100.0, 0, 'g', 3);
    for (const auto& [channel, volts] : offsetVolts)
        parts << QStringLiteral("offset ch %1 %2%3 V")
                     .arg(channel)
                     .arg(volts < 0 ? QString() : QStringLiteral("+"))
                     .arg(volts, 0, 'g', 4);
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QByteArray Garble(const QByteArray& record, std::mt19937& rng) {
    QByteArray out = record;
    const int readings = int(record.size()) / kReadingChars;
    switch (readings > 0 ? Pick(rng, 0, 2) : 2) {
    case 0: {
        // Letters and signs where the digits belong; no 's' or 'c', so no marker appears.
        static const char kJunk[] = "ABDEFGHJKQXZ?#*!~=";
        const int at = Pick(rng, 0, readings - 1) * kReadingChars + 2;
        for (int i = 0; i < kReadingChars - 2; ++i)
            out[at + i] = kJunk[Pick(rng, 0, int(sizeof kJunk) - 2)];
        break;
    }
    case 1: // the line dropped the tail of the record
        out.chop(Pick(rng, 1, kReadingChars - 2));
        break;
    default: // stray bytes between records
        for (int i = Pick(rng, 1, 8); i > 0; --i)
            out.append(char(Pick(rng, 0, 255)));
        break;
    }
    return out;
}

} // namespace kestasim
