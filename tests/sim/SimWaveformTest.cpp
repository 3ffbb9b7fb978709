// Waveform transfers: the right byte count per transducer frequency, and an echo that sits where
// physics puts it and changes with ping length, gain, distance and temperature.

#include "SimClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QByteArray kFamilies = R"({
  "name": "waveforms",
  "sensors": [
    {"id": 1, "code": 100, "firmware": 72, "target": "30 in"},
    {"id": 2, "code": 102, "firmware": 72, "target": "48 in"},
    {"id": 3, "code": 101, "firmware": 72, "target": "120 in"},
    {"id": 4, "code": 104, "firmware": 72, "target": "48 in"},
    {"id": 5, "code": 105, "firmware": 72, "target": "120 in"},
    {"id": 6, "code": 147, "firmware": 72, "target": "120 in"}
  ]
})";

QByteArray Capture(SimClient& c, int id, bool shortPing, bool highGain, int expected) {
    c.Discard();
    c.Send(id, 100, shortPing ? 1 : 0, highGain ? 1 : 0);
    QByteArray w = c.Read(expected, 1500ms);
    // Anything past the expected count would show within a few more milliseconds.
    w += c.ReadUntilQuiet(30ms);
    return w;
}

int Sample(const QByteArray& w, int i) {
    return uint8_t(w[i]);
}

// Index of the strongest sample after the transmit ring-down has died away.
int EchoPeak(const QByteArray& w, int from) {
    int best = from;
    for (int i = from; i < w.size(); ++i)
        if (Sample(w, i) > Sample(w, best))
            best = i;
    return best;
}

// First index at which the ring-down has fallen below the given level.
int RingDownEnd(const QByteArray& w, int level) {
    for (int i = 0; i < w.size(); ++i)
        if (Sample(w, i) < level)
            return i;
    return int(w.size());
}

TEST(SimWaveform, ByteCountFollowsTheFrequency) {
    auto bus = StartSimJson(kFamilies);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    const int expected[] = {400, 800, 1680, 800, 1680, 1680};
    for (int id = 1; id <= 6; ++id) {
        for (bool shortPing : {false, true}) {
            const QByteArray w = Capture(c, id, shortPing, false, expected[id - 1]);
            EXPECT_EQ(w.size(), expected[id - 1]) << "sensor " << id;
        }
    }
}

TEST(SimWaveform, EchoSitsAtTheTimeOfFlight) {
    auto bus = StartSimJson(kFamilies);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // 150 kHz: 800 samples over 70..18676 us. 48 in at 20 C is a round trip of
    // 48 / (0.0003949574 * sqrt(293.15)) = 7098 us, i.e. sample 302; the envelope peaks a burst
    // length (about 170 us, 7 samples) later.
    const QByteArray w = Capture(c, 2, false, false, 800);
    ASSERT_EQ(w.size(), 800);
    const int peak = EchoPeak(w, 100);
    EXPECT_GE(peak, 300);
    EXPECT_LE(peak, 318);
    EXPECT_GT(Sample(w, peak), 2.0 * 255 / 5) << "a 75 % target at 4 ft stands out clearly";
    EXPECT_LT(Sample(w, 200), 1.5 * 255 / 5) << "quiet between ring-down and echo";

    // Twice as far: 14196 us, sample 607 (+7), and weaker.
    bus->Control(QStringLiteral("target 2 96in"));
    const QByteArray far = Capture(c, 2, false, false, 800);
    const int farPeak = EchoPeak(far, 100);
    EXPECT_GE(farPeak, 605);
    EXPECT_LE(farPeak, 622);
    EXPECT_LT(Sample(far, farPeak), Sample(w, peak));

    // Warmer air carries sound faster: the same target echoes earlier.
    bus->Control(QStringLiteral("target 2 96in"));
    bus->Control(QStringLiteral("temp 2 50"));
    const QByteArray warm = Capture(c, 2, false, false, 800);
    EXPECT_LT(EchoPeak(warm, 100), farPeak - 10);

    // No target: nothing rises out of the noise after the ring-down.
    bus->Control(QStringLiteral("target 2 none"));
    const QByteArray empty = Capture(c, 2, false, false, 800);
    EXPECT_LT(Sample(empty, EchoPeak(empty, 100)), 1.5 * 255 / 5);
}

TEST(SimWaveform, ShortPingAndHighGainDifferAsATransducerDoes) {
    auto bus = StartSimJson(kFamilies);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    const QByteArray longLow = Capture(c, 3, false, false, 1680);
    const QByteArray shortLow = Capture(c, 3, true, false, 1680);
    const QByteArray longHigh = Capture(c, 3, false, true, 1680);
    ASSERT_EQ(longLow.size(), 1680);
    ASSERT_EQ(shortLow.size(), 1680);
    ASSERT_EQ(longHigh.size(), 1680);
    const int level = int(1.5 * 255 / 5);
    EXPECT_LT(RingDownEnd(shortLow, level), RingDownEnd(longLow, level))
        << "a short ping rings down sooner";
    EXPECT_LT(RingDownEnd(longLow, level), RingDownEnd(longHigh, level))
        << "high gain hears the ring-down longer";
    const int from = RingDownEnd(longHigh, level) + 20;
    EXPECT_LT(Sample(shortLow, EchoPeak(shortLow, from)), Sample(longLow, EchoPeak(longLow, from)))
        << "a short ping carries less energy";
    EXPECT_GT(Sample(longHigh, EchoPeak(longHigh, from)), Sample(longLow, EchoPeak(longLow, from)));

    // Noise grows with the gain: compare the spread in a stretch without echo.
    auto spread = [](const QByteArray& w, int a, int b) {
        double mean = 0, sq = 0;
        for (int i = a; i < b; ++i)
            mean += uint8_t(w[i]);
        mean /= (b - a);
        for (int i = a; i < b; ++i)
            sq += (uint8_t(w[i]) - mean) * (uint8_t(w[i]) - mean);
        return std::sqrt(sq / (b - a));
    };
    EXPECT_GT(spread(longHigh, from, from + 150), 1.5 * spread(longLow, from, from + 150));
}

TEST(SimWaveform, LowVoltageModelsUseTheirOwnScale) {
    auto bus = StartSimJson(kFamilies);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // The same echo on a 3 V receiver reads 0.6 * 5 / 3 = the same byte values, but the
    // saturated transmit burst stays below full scale on the 5 V one only when it is clipped.
    const QByteArray standard = Capture(c, 2, false, false, 800);
    const QByteArray low = Capture(c, 4, false, false, 800);
    ASSERT_EQ(standard.size(), 800);
    ASSERT_EQ(low.size(), 800);
    EXPECT_NEAR(EchoPeak(low, 100), EchoPeak(standard, 100), 3);
    EXPECT_NEAR(Sample(low, EchoPeak(low, 100)), Sample(standard, EchoPeak(standard, 100)), 12);
}

} // namespace
