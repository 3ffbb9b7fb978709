// Waveform transfers: the right byte count per transducer frequency, and an echo that sits where
// physics puts it and changes with ping length, gain, distance and temperature.

#include "EchoReading.h"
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

int Sample(const QByteArray& w, int i) {
    return uint8_t(w[i]);
}

// Index of the strongest sample after the transmit ring-down has died away.
int EchoPeak(const QByteArray& w, int from) {
    return StrongestSample(w, from, int(w.size()) - from);
}

// The first sample of an echo's leading edge: where the signal has risen a fifth of the way from
// the quiet air before the echo to its peak. The echo is looked for near the sample given.
int LeadingEdge(const QByteArray& w, int near) {
    const int peak = StrongestSample(w, near - 30, 60);
    const int quietFrom = std::max(0, peak - 40), quietTo = std::max(1, peak - 25);
    double quiet = 0;
    for (int i = quietFrom; i < quietTo; ++i)
        quiet += Sample(w, i);
    quiet /= (quietTo - quietFrom);
    const double rise = quiet + (Sample(w, peak) - quiet) / 5.0;
    for (int i = quietTo; i < peak; ++i)
        if (Sample(w, i) > rise)
            return i;
    return peak;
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
            const QByteArray w = c.Capture(id, shortPing, false, expected[id - 1]);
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
    const QByteArray w = c.Capture(2, false, false, 800);
    ASSERT_EQ(w.size(), 800);
    const int peak = EchoPeak(w, 100);
    EXPECT_GE(peak, 300);
    EXPECT_LE(peak, 318);
    EXPECT_GT(Sample(w, peak), 2.0 * 255 / 5) << "a 75 % target at 4 ft stands out clearly";
    EXPECT_LT(Sample(w, 200), 1.5 * 255 / 5) << "quiet between ring-down and echo";

    // Twice as far: 14196 us, sample 607 (+7), and weaker.
    bus->Control(QStringLiteral("target 2 96in"));
    const QByteArray far = c.Capture(2, false, false, 800);
    const int farPeak = EchoPeak(far, 100);
    EXPECT_GE(farPeak, 605);
    EXPECT_LE(farPeak, 622);
    EXPECT_LT(Sample(far, farPeak), Sample(w, peak));

    // Warmer air carries sound faster: the same target echoes earlier.
    bus->Control(QStringLiteral("target 2 96in"));
    bus->Control(QStringLiteral("temp 2 50"));
    const QByteArray warm = c.Capture(2, false, false, 800);
    EXPECT_LT(EchoPeak(warm, 100), farPeak - 10);

    // No target: nothing rises out of the noise after the ring-down.
    bus->Control(QStringLiteral("target 2 none"));
    const QByteArray empty = c.Capture(2, false, false, 800);
    EXPECT_LT(Sample(empty, EchoPeak(empty, 100)), 1.5 * 255 / 5);
}

TEST(SimWaveform, EchoLeadingEdgeSitsAtTheReportedRangeWithinTheHeldCaptureWindow) {
    auto bus = StartSimJson(R"({
      "name": "capture windows", "temperature": 20,
      "sensors": [
        {"id": 1, "code": 102, "firmware": 72, "target": "48 in"},
        {"id": 2, "code": 102, "firmware": 52, "target": "48 in"},
        {"id": 3, "code": 101, "firmware": 72, "target": "60 in", "strength": 100}
      ]
    })");
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Long-ping capture start and end at EEPROM 134 and 136, range calibration at 5, all in
    // Timer1 ticks: 2.5 per us at 150 kHz, 1.25 at 95 kHz. From firmware 60 on the samples span
    // the window held there; older firmware keeps the model's own.
    struct Case {
        const char* what;
        int id;
        int startTicks, endTicks, rangeCalTicks; // -1: the factory's
        double ticksPerUs;
        SampleWindow window;
    } cases[] = {
        {"150 kHz, factory window", 1, -1, -1, -1, 2.5, {800, 70, 18676, 5}},
        {"150 kHz, 100..12000 us", 1, 250, 30000, -1, 2.5, {800, 100, 12000, 5}},
        {"150 kHz, 70..26000 us, range +100 us", 1, 175, 65000, 250, 2.5, {800, 70, 26000, 5}},
        {"firmware 52 keeps its own window", 2, 250, 30000, -1, 2.5, {800, 70, 18676, 5}},
        {"95 kHz, 104..40000 us", 3, 130, 50000, -1, 1.25, {1680, 104, 40000, 5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.startTicks >= 0) {
            ASSERT_TRUE(c.WriteEepromWord(k.id, 134, k.startTicks));
            ASSERT_TRUE(c.WriteEepromWord(k.id, 136, k.endTicks));
        }
        if (k.rangeCalTicks >= 0)
            ASSERT_TRUE(c.WriteEepromWord(k.id, 5, k.rangeCalTicks));
        const auto status = c.Exchange(k.id, 3);
        ASSERT_TRUE(status);
        ASSERT_TRUE((*status)[1] & 8);
        // The range holds the calibration; the echo itself does not move with it.
        const double calUs = std::max(k.rangeCalTicks, 0) / k.ticksPerUs;
        const int range = (*status)[2] + 256 * (*status)[3];
        const double arrivalUs = RoundTripUs(range, (*status)[4], false) - calUs;
        const double expected = SampleAt(k.window, arrivalUs);
        const QByteArray w = c.Capture(k.id, false, false, k.window.samples);
        ASSERT_EQ(w.size(), k.window.samples);
        EXPECT_NEAR(LeadingEdge(w, int(expected)), expected, 1.5);
    }
}

TEST(SimWaveform, ShortPingAndHighGainDifferAsATransducerDoes) {
    auto bus = StartSimJson(kFamilies);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    const QByteArray longLow = c.Capture(3, false, false, 1680);
    const QByteArray shortLow = c.Capture(3, true, false, 1680);
    const QByteArray longHigh = c.Capture(3, false, true, 1680);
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
    const QByteArray standard = c.Capture(2, false, false, 800);
    const QByteArray low = c.Capture(4, false, false, 800);
    ASSERT_EQ(standard.size(), 800);
    ASSERT_EQ(low.size(), 800);
    EXPECT_NEAR(EchoPeak(low, 100), EchoPeak(standard, 100), 3);
    EXPECT_NEAR(Sample(low, EchoPeak(low, 100)), Sample(standard, EchoPeak(standard, 100)), 12);
}

// The factory bench's raw scope capture: a block count in EEPROM 26 cuts the next transfer to
// that many 80-byte blocks of the same waveform, once.
TEST(SimWaveform, StopAfterBlockCutsTheNextTransferOnly) {
    auto bus = StartSimJson(kFamilies);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    struct Case {
        int id, stored, bytes, storedAfter;
    } cases[] = {
        {2, 3, 240, 0}, {2, 1, 80, 0},    {2, 10, 800, 0},    {2, 40, 800, 0},
        {1, 4, 320, 0}, {1, 6, 400, 0},   {3, 21, 1680, 0},   {3, 20, 1600, 0},
        {2, 0, 800, 0}, {2, 41, 800, 41}, {2, 255, 800, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "sensor " << k.id << ", byte 26 = " << k.stored);
        ASSERT_TRUE(c.WriteEeprom(k.id, 26, k.stored));
        const int whole = k.id == 1 ? 400 : k.id == 2 ? 800 : 1680;
        const QByteArray cut = c.Capture(k.id, false, false, k.bytes);
        EXPECT_EQ(cut.size(), k.bytes);
        const auto left = c.Exchange(k.id, 104, 26);
        ASSERT_TRUE(left);
        EXPECT_EQ((*left)[3], k.storedAfter);
        // Ordinary captures after it are whole again (or still, outside 1 to 40).
        const QByteArray next = c.Capture(k.id, false, false, whole);
        EXPECT_EQ(next.size(), whole);
        ASSERT_TRUE(c.WriteEeprom(k.id, 26, 0));
    }
}

TEST(SimWaveform, ACutTransferIsTheBeginningOfTheSameWaveform) {
    auto bus = StartSimJson(kFamilies);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // 48 in at 150 kHz echoes near sample 310, inside the first five blocks.
    ASSERT_TRUE(c.WriteEeprom(2, 26, 5));
    const QByteArray cut = c.Capture(2, false, false, 400);
    const QByteArray whole = c.Capture(2, false, false, 800);
    ASSERT_EQ(cut.size(), 400);
    ASSERT_EQ(whole.size(), 800);
    EXPECT_NEAR(EchoPeak(cut, 100), EchoPeak(whole, 100), 3);
    EXPECT_NEAR(Sample(cut, EchoPeak(cut, 100)), Sample(whole, EchoPeak(whole, 100)), 12);
    const int level = int(1.5 * 255 / 5);
    EXPECT_NEAR(RingDownEnd(cut, level), RingDownEnd(whole, level), 3);
}

} // namespace
