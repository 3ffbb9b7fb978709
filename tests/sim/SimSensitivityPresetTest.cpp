// A new sensor leaves the factory with the "Normal" sensitivity preset of its model, firmware and
// Plus capability, read back over the bus the way the program reads it (command 104).

#include "SimClient.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Any expected field equal to X is skipped by ExpectField, so no preset value of -1 can be
// checked.
constexpr int X = -1; // not part of the preset: not checked

// The values the program compares to name a sensitivity, in its order of comparison.
struct Expected {
    // Four long-ping and four short-ping thresholds, each staircase with three times, one for each
    // step after the first, plus three lockout bytes; the EEPROM addresses are given in the test
    // below.
    int lpThresh[4], lpTime[3], lockoutSp[3], spThresh[4], spTime[3];
    // xmit10V is compared only with bit 0 of byte 121.
    int lockOutLp, altCrossovers, gainSwitchSp, gainSwitchLp, xmit10V;
};

// Long-ping staircase only, for units without Plus.
constexpr Expected LongPingOnly(int t1, int t2, int t3, int t4, int time2, int time3, int time4) {
    // Every field beyond the long-ping thresholds and times is X, so units without Plus are
    // checked on those seven values alone.
    return {
        {t1, t2, t3, t4}, {time2, time3, time4}, {X, X, X}, {X, X, X, X}, {X, X, X}, X, X, X, X, X};
}

// The "Normal" rows of the product's sensitivity table.
constexpr Expected kRod150Old = LongPingOnly(8, 5, 3, 2, 3000, 4000, 5000);
constexpr Expected kRod150 = LongPingOnly(8, 6, 3, 1, 3750, 4375, 5000);
// A Plus row adds the short-ping staircase, its lockout bytes and the crossover and gain-switch
// words; an xmit10V of 0 expects bit 0 of byte 121 to be cleared.
constexpr Expected kRod150Plus = {{8, 6, 3, 1},
                                  {3750, 4375, 5000},
                                  {55, 57, 59},
                                  {8, 6, 3, 1},
                                  {2250, 2500, 2750},
                                  1000,
                                  2,
                                  800,
                                  2000,
                                  0};
constexpr Expected kRod210Old = LongPingOnly(8, 5, 2, 1, 5000, 7500, 22000);
constexpr Expected kRod95Old = LongPingOnly(8, 5, 3, 1, 4400, 6500, 8800);
constexpr Expected kRod95 = LongPingOnly(8, 6, 3, 1, 3750, 5000, 6250);
constexpr Expected kRod95Plus = {{8, 6, 3, 1},
                                 {3750, 5000, 6250},
                                 {85, 90, 95},
                                 {8, 6, 3, 1},
                                 {1875, 2125, 2375},
                                 2000,
                                 2,
                                 1200,
                                 2200,
                                 0};
constexpr Expected kSlim160 = LongPingOnly(15, 10, 5, 1, 1063, 1125, 1188);
constexpr Expected kSlim160Plus = {{15, 10, 5, 1},
                                   {1063, 1125, 1188},
                                   {15, 15, 15},
                                   {8, 6, 3, 1},
                                   {400, 425, 450},
                                   400,
                                   2,
                                   0,
                                   500,
                                   0};
constexpr Expected kSlim95 = LongPingOnly(8, 6, 3, 1, 1250, 2500, 3750);
constexpr Expected kSlim95Plus = {{8, 6, 3, 1},
                                  {1250, 2500, 3750},
                                  {55, 55, 55},
                                  {6, 4, 2, 1},
                                  {919, 1103, 1288},
                                  660,
                                  2,
                                  882,
                                  1500,
                                  0};

struct Case {
    int code, firmware;
    // The text is pasted into the JSON unquoted, so it must be a JSON literal.
    const char* plus; // JSON: true, false, or null for the scenario's default
    Expected normal;
};

// Each case becomes the sensor whose id is its position plus one, all of them on one bus.
const Case kCases[] = {
    {100, 30, "null", kRod210Old},  {140, 39, "null", kRod210Old},
    {102, 20, "null", kRod150Old},  {104, 75, "false", kRod150},
    {142, 72, "false", kRod150},    {102, 72, "true", kRod150Plus},
    {104, 70, "true", kRod150Plus}, {142, 65, "false", kRod150Plus}, // 60..68 always have Plus
    {105, 12, "null", kRod95Old},   {141, 72, "false", kRod95},
    {101, 80, "true", kRod95Plus},  {141, 61, "null", kRod95Plus},
    {106, 72, "false", kSlim160},   {146, 65, "null", kSlim160Plus},
    {107, 69, "false", kSlim95},    {147, 66, "null", kSlim95Plus},
};

QByteArray ScenarioOf(const Case* cases, int count) {
    QByteArray json = R"({"sensors": [)";
    // The comma goes before every entry but the first; case 0, for example, becomes {"id": 1,
    // "code": 100, "firmware": 30, "plus": null}.
    for (int i = 0; i < count; ++i)
        json += QStringLiteral(R"(%1{"id": %2, "code": %3, "firmware": %4, "plus": %5})")
                    .arg(i ? "," : "")
                    .arg(i + 1)
                    .arg(cases[i].code)
                    .arg(cases[i].firmware)
                    .arg(QLatin1String(cases[i].plus))
                    .toUtf8();
    return json + "]}";
}

// Reads a unit's EEPROM over the bus with command 104; the client is held by reference and must
// outlive the reader.
class EepromReader {
public:
    EepromReader(SimClient& c, int id) : m_c(c), m_id(id) {}
    // Command 104 takes the address in the first data byte, and the value comes back in byte 3 of
    // the answer.
    int Byte(int address) { return Read(address)[3]; }
    int Word(int address) {
        const auto r = Read(address);
        // A word is two bytes from one answer, low in byte 3 and high in byte 4, so 3750 arrives
        // as 166 and 14.
        return r[3] | r[4] << 8;
    }

private:
    std::array<uint8_t, 6> Read(int address) {
        const auto r = m_c.Exchange(m_id, 104, address, 0);
        EXPECT_TRUE(r) << "no answer reading EEPROM " << address;
        // A missing answer reads as all zeros after a failed expectation, so the remaining fields
        // are still compared.
        return r.value_or(std::array<uint8_t, 6>{});
    }
    SimClient& m_c;
    int m_id;
};

void ExpectField(const char* name, int expected, int actual) {
    if (expected != X) {
        EXPECT_EQ(actual, expected) << name;
    }
}

// All cases share one bus, and SCOPED_TRACE names code, firmware and plus so that a failing field
// can be traced to its row.
TEST(SimFactoryPreset, EachSensorStartsWithTheNormalPresetOfItsGroup) {
    const int count = int(std::size(kCases));
    auto bus = StartSimJson(ScenarioOf(kCases, count));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    for (int i = 0; i < count; ++i) {
        const Case& k = kCases[i];
        SCOPED_TRACE(testing::Message()
                     << "code " << k.code << " fw " << k.firmware << " plus " << k.plus);
        EepromReader e(c, i + 1);
        const Expected& n = k.normal;
        for (int t = 0; t < 4; ++t) {
            // Long-ping thresholds sit at 30 to 33 and short-ping thresholds at 11 to 14.
            ExpectField("LpThresh", n.lpThresh[t], e.Byte(30 + t));
            ExpectField("SpThresh", n.spThresh[t], e.Byte(11 + t));
        }
        for (int t = 0; t < 3; ++t) {
            // Times are words two bytes apart, long-ping at 34, 36 and 38 and short-ping at 15, 17
            // and 19; the lockout bytes are 8 to 10.
            ExpectField("LpThreshTime", n.lpTime[t], e.Word(34 + 2 * t));
            ExpectField("LockoutSpTemp", n.lockoutSp[t], e.Byte(8 + t));
            ExpectField("SpThreshTime", n.spTime[t], e.Word(15 + 2 * t));
        }
        ExpectField("LockOutLp", n.lockOutLp, e.Word(28));
        ExpectField("AlternateCrossovers", n.altCrossovers, e.Byte(108));
        ExpectField("GainSwitchUsecSp", n.gainSwitchSp, e.Word(117));
        ExpectField("GainSwitchUsecLp", n.gainSwitchLp, e.Word(125));
        ExpectField("Xmit10V", n.xmit10V, e.Byte(121) & 1);
    }
}

// Where the product has no preset (firmware 40 to 59; the 210 kHz models from firmware 60 on)
// the factory's generic staircase of the frequency stays. For 150 and 210 kHz it equals the
// older firmware's long-ping "Normal", which sets neither blanking nor crossover.
TEST(SimFactoryPreset, ModelsWithoutAPresetKeepTheGenericStaircase) {
    // Units 1 and 2 share a model at firmware 52 and 20, unit 3 is the same model at firmware 72,
    // and units 4 and 5 are a second model at firmware 72 and 30.
    auto bus = StartSimJson(R"({"sensors": [
        {"id": 1, "code": 102, "firmware": 52}, {"id": 2, "code": 102, "firmware": 20},
        {"id": 3, "code": 102, "firmware": 72}, {"id": 4, "code": 100, "firmware": 72},
        {"id": 5, "code": 100, "firmware": 30}]})");
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Collects one unit's long-ping thresholds and times, LockOutLp and AlternateCrossovers, from
    // the same addresses the first test checks for them.
    auto detection = [&](int id) {
        EepromReader e(c, id);
        return std::vector<int>{e.Byte(30), e.Byte(31), e.Byte(32), e.Byte(33), e.Word(34),
                                e.Word(36), e.Word(38), e.Word(28), e.Byte(108)};
    };
    EXPECT_EQ(detection(1), detection(2)) << "firmware 52 keeps the generic 150 kHz staircase";
    EXPECT_NE(detection(1), detection(3)) << "firmware 72 with Plus has its own preset";
    EXPECT_EQ(detection(4), detection(5)) << "no preset for a 210 kHz unit of firmware 72";
}

} // namespace
