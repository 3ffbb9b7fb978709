// The simulator's firmware transfer (its own, not the sensor maker's) and the analog output of a
// unit in output-calibration mode.

#include "SimClient.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Codes of the transfer as the simulator's README documents them.
constexpr int kEnter = 150, kBegin = 151, kData = 152, kFinish = 153, kRefused = 21;

std::array<int, 5> Body(const std::optional<std::array<uint8_t, 6>>& r) {
    if (!r)
        return {-1, -1, -1, -1, -1};
    EXPECT_TRUE(ChecksumOk(*r));
    return {(*r)[0], (*r)[1], (*r)[2], (*r)[3], (*r)[4]};
}

// A restart takes the unit off the bus for a moment; the frame is tried until it is answered.
std::optional<std::array<uint8_t, 6>> AfterRestart(SimClient& c, int id, int command) {
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(25ms);
        if (auto r = c.Exchange(id, command))
            return r;
    }
    return std::nullopt;
}

// Sends `frames` image bytes (i * 7) with their running sum and the finish frame; the finish
// answer, or the first refusal.
std::array<int, 5> Transfer(SimClient& c, int id, int version, int frames) {
    const auto begun = Body(c.Exchange(id, kBegin, frames & 255, frames >> 8));
    if (begun[1] != kBegin)
        return begun;
    int sum = 0;
    for (int i = 0; i < frames; ++i) {
        sum = (sum + i * 7) & 255;
        const auto ack = Body(c.Exchange(id, kData, (i * 7) & 255, sum));
        if (ack != std::array<int, 5>{id, kData, (i + 1) & 255, (i + 1) >> 8, sum})
            return ack;
    }
    return Body(c.Exchange(id, kFinish, version, sum));
}

int Word(const std::array<uint8_t, 256>& e, int address) {
    return e[size_t(address)] | e[size_t(address) + 1] << 8;
}

TEST(SimFlash, TransferInstallsTheFirmwareAndTheUnitComesBackWithIt) {
    struct Case {
        const char* add; // the unit at ID tag 9
        int code, from, to;
        int calVal; // CalVal10V afterwards
        bool keepsDescription;
    } cases[] = {
        // Never had firmware: a factory image for its code and the new version.
        {"add 9 bootloader 146", 146, -1, 66, 3945, false},
        // Reflashed: its settings stay; the full-scale value follows across firmware 60.
        {"add 9 101 52", 101, 52, 61, 3800, true},
        {"add 9 142 72", 142, 72, 80, 3885, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.add);
        auto bus = StartSimWithOnly(k.add);
        ASSERT_TRUE(bus);
        bus->SetEepromByte(9, 41, 'Q');
        SimClient c(bus->DevicePath());
        if (k.from >= 0) {
            EXPECT_EQ(Body(c.Exchange(9, kEnter, 90, 165)),
                      (std::array<int, 5>{9, kEnter, k.code, k.from, 0}));
            const auto signature = Body(AfterRestart(c, 9, 3));
            EXPECT_EQ(signature, (std::array<int, 5>{9, 132, 252, 253, 254}));
            EXPECT_TRUE(bus->Control(QStringLiteral("list")).contains("9: bootloader only"));
        }
        EXPECT_EQ(Transfer(c, 9, k.to, 300), (std::array<int, 5>{9, kFinish, k.to, k.code, 0}));
        EXPECT_EQ(Body(AfterRestart(c, 9, 123)), (std::array<int, 5>{9, 123, k.code, k.to, 0}));
        EXPECT_TRUE(bus->Control(QStringLiteral("list"))
                        .contains(QStringLiteral("9: code %1 fw %2").arg(k.code).arg(k.to)));
        const auto e = bus->Eeprom(9);
        EXPECT_EQ(Word(e, 22), k.calVal);
        EXPECT_EQ(e[40], 9);
        EXPECT_EQ(e[41] == 'Q', k.keepsDescription);
    }
}

TEST(SimFlash, FramesOutOfTurnAreRefusedAndAbandonTheTransfer) {
    auto bus = StartSim(QStringLiteral("bootloader"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    struct Case {
        const char* what;
        int command, low, high;
        std::array<int, 5> answer;
    } cases[] = {
        {"data before begin", kData, 5, 5, {1, kRefused, kData, 1, 0}},
        {"running sum wrong", kData, 5, 6, {1, kRefused, kData, 2, 0}},
        {"finish before the last frame", kFinish, 70, 5, {1, kRefused, kFinish, 3, 0}},
        {"no frames", kBegin, 0, 0, {1, kRefused, kBegin, 3, 0}},
        {"the last frame again: answered, not counted", kData, 5, 5, {1, kData, 1, 0, 5}},
        {"wrong key", kEnter, 90, 164, {1, kRefused, kEnter, 4, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.answer[3] != 1) { // a transfer of three frames under way, the first one taken
            ASSERT_EQ(Body(c.Exchange(1, kBegin, 3, 0))[1], kBegin);
            ASSERT_EQ(Body(c.Exchange(1, kData, 5, 5))[1], kData);
        }
        EXPECT_EQ(Body(c.Exchange(1, k.command, k.low, k.high)), k.answer);
        if (k.answer[1] == kRefused) { // whatever came before is forgotten: begin again
            EXPECT_EQ(Body(c.Exchange(1, kData, 1, 1)),
                      (std::array<int, 5>{1, kRefused, kData, 1, 0}));
        }
    }
    // A sensor with firmware keeps it when the key is wrong.
    bus->Control(QStringLiteral("add 2 102 72"));
    EXPECT_EQ(Body(c.Exchange(2, kEnter, 1, 2)), (std::array<int, 5>{2, kRefused, kEnter, 4, 0}));
    EXPECT_EQ(Body(c.Exchange(2, 123)), (std::array<int, 5>{2, 123, 102, 72, 0}));
}

TEST(SimFlash, CalibrationOutputFollowsCalVal10VAndTheGainError) {
    const QByteArray json = R"({"sensors": [
      {"id": 1, "code": 102, "firmware": 72, "gainError": 0.02},
      {"id": 2, "code": 146, "firmware": 65, "gainError": -0.015},
      {"id": 3, "code": 142, "firmware": 72, "partNumber": 730865601, "gainError": 0},
      {"id": 4, "code": 101, "firmware": 52, "gainError": 0.01},
      {"id": 5, "code": 102, "firmware": 72}
    ]})";
    auto bus = StartSimJson(json);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    struct Case {
        int id;
        double full; // mV or uA
        int nominal, step;
        double gain;
    } cases[] = {
        {1, 10000, 3800, 10, 0.02},
        {2, 20000, 3945, -10, -0.015},
        {3, 20000, 3885, 1, 0.0},
        {4, 10000, 935, -10, 0.01},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        EXPECT_EQ(Word(bus->Eeprom(k.id), 22), k.nominal) << "shipped at its nominal value";
        c.Send(k.id, 121, 1, 0);
        ASSERT_TRUE(c.Exchange(k.id, 123));
        EXPECT_NEAR(bus->AnalogOutput(k.id), k.full * (1 + k.gain), 0.01);
        for (int n = 1; n <= 3; ++n) {
            const int cal = k.nominal + n * k.step;
            ASSERT_TRUE(c.WriteEepromWord(k.id, 22, cal));
            EXPECT_NEAR(bus->AnalogOutput(k.id), k.full * cal / k.nominal * (1 + k.gain), 0.01);
        }
    }
    // A unit without a gain error in its scenario has one of its own, within 3 %; the control
    // language sets it and "show" tells it.
    c.Send(5, 121, 1, 0);
    ASSERT_TRUE(c.Exchange(5, 123));
    const double own = bus->AnalogOutput(5) / 10000.0 - 1.0;
    EXPECT_NE(own, 0.0);
    EXPECT_LE(std::abs(own), 0.03);
    EXPECT_EQ(bus->Control(QStringLiteral("gain 5 -2.5%")), QStringLiteral("ok"));
    EXPECT_NEAR(bus->AnalogOutput(5), 9750, 0.01);
    EXPECT_TRUE(bus->Control(QStringLiteral("show 5")).contains("gain error -2.50%"));
    EXPECT_TRUE(bus->Control(QStringLiteral("gain 5 0.2")).startsWith(QLatin1String("error")));
    EXPECT_NEAR(bus->AnalogOutput(5), 9750, 0.01);
}

} // namespace
