// The command table as a client on the pseudo-terminal sees it.

#include "SimClient.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

// One command that must be answered. byte2 to byte5 are reply bytes 1 to 4, counted from 1 as the
// failure message prints them.
struct Answered {
    const char* name;
    int id, command, low, high;
    int byte2, byte3, byte4, byte5; // -1: not checked
};

// demo: 1 = code 102 fw 72 (target 48 in, 75 %), 2 = code 146 fw 65, 3 = code 101 fw 52.
const Answered kAnswered[] = {
    {"identify 1", 1, 123, 0, 0, -1, 102, 72, -1},
    {"identify 2", 2, 123, 0, 0, -1, 146, 65, -1},
    {"identify 3", 3, 123, 0, 0, -1, 101, 52, -1},
    {"part number low bytes", 1, 104, 200, 0, -1, -1, 730864601 & 255, (730864601 >> 8) & 255},
    {"plus marker of 1", 1, 104, 239, 0, -1, -1, 254, -1},
    {"no plus marker below firmware 60", 3, 104, 239, 0, -1, -1, 255, -1},
    {"ID tag byte", 2, 104, 40, 0, -1, -1, 2, -1},
    {"status: 75 % and detected", 1, 3, 0, 0, 0x38, -1, -1, 143},
    {"console status (2)", 1, 2, 0, 0, 0x38, -1, -1, 143},
    {"console 5", 1, 5, 188, 125, 188, 125, -1, 102},
    {"console 117", 1, 117, 0, 0, -1, -1, -1, 143},
};

// Every row uses the same client in table order, so a row's answer may depend on the rows before
// it. Each reply must echo the row's ID tag, carry a valid checksum and match every expected byte
// that is not -1.
TEST(SimCommands, AnsweredCommandsCarryTheirPayload) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    ASSERT_TRUE(c.IsOpen());
    for (const Answered& a : kAnswered) {
        SCOPED_TRACE(a.name);
        const auto r = c.Exchange(a.id, a.command, a.low, a.high);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ((*r)[0], a.id);
        EXPECT_TRUE(ChecksumOk(*r));
        const int want[4] = {a.byte2, a.byte3, a.byte4, a.byte5};
        for (int i = 0; i < 4; ++i)
            if (want[i] >= 0)
                EXPECT_EQ((*r)[size_t(i + 1)], want[i]) << "response byte " << i + 2;
    }
    // The status range is the target's distance in 1/128 inch (48 in, within its small jitter).
    const auto s = c.Exchange(1, 3);
    ASSERT_TRUE(s);
    // The range is little-endian in bytes 2 and 3: 48 in is 48 * 128 = 6144, with 3 counts allowed
    // either way.
    EXPECT_NEAR((*s)[2] + 256 * (*s)[3], 48 * 128, 3);
}

TEST(SimCommands, TimeOfFlightSaturatesForAFarTarget) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Command 117 reports ticks little-endian in bytes 1 and 2. A missing reply gives -1, which
    // fails the EXPECT_GT on the first call.
    auto ticks = [&c]() {
        const auto r = c.Exchange(1, 117);
        return r ? (*r)[1] + 256 * (*r)[2] : -1;
    };
    const int near = ticks();
    EXPECT_GT(near, 0);
    EXPECT_LT(near, 65535);
    // Past the timer's reach, and far past what an int holds in ticks.
    for (const char* far : {"5000in", "1000000000000"}) {
        SCOPED_TRACE(far);
        ASSERT_EQ(bus->Control(QStringLiteral("target 1 ") + QLatin1String(far)),
                  QStringLiteral("ok"));
        EXPECT_EQ(ticks(), 65535);
    }
}

TEST(SimCommands, UnansweredCommandsAndBroadcastsStayQuiet) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Rows hold the ID tag, command, low and high. They cover unanswered commands, broadcasts to
    // tag 0, tags 9 and 254 with no unit, and a waveform request.
    const int quiet[][4] = {{1, 1, 0, 0},   {1, 4, 0, 0},   {1, 103, 41, 'K'}, {1, 105, 0, 0},
                            {1, 110, 0, 0}, {1, 121, 0, 0}, {1, 126, 38, 0},   {0, 3, 0, 0},
                            {0, 123, 0, 0}, {9, 3, 0, 0},   {254, 2, 0, 0},    {1, 100, 0, 0}};
    for (const auto& q : quiet) {
        // This row names tag 1, but the frame goes to tag 0, because a waveform sent to unit 1
        // would be answered.
        if (q[1] == 100) { // a waveform is answered, but not to a broadcast
            c.Discard();
            c.Send(0, 100, 0, 0);
        } else {
            c.Discard();
            c.Send(q[0], q[1], q[2], q[3]);
        }
        // Any single byte within 60 ms counts as an answer.
        EXPECT_TRUE(c.Read(1, 60ms).isEmpty()) << "command " << q[1] << " to " << q[0];
        std::this_thread::sleep_for(10ms);
    }
    // Every one of those frames was heard.
    EXPECT_EQ(bus->FramesReceived(), int(std::size(quiet)));
    // The total must equal the 12 rows. FramesReceived(3) is 2, matching the two rows with command
    // 3, sent to tags 0 and 9.
    EXPECT_EQ(bus->FramesReceived(3), 2);
}

TEST(SimCommands, IdTagZeroIsObeyedByAll) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // The broadcast gets no reply, so 20 ms is allowed for the write before each unit reads
    // address 41 back.
    c.Send(0, 103, 41, 'Z');
    std::this_thread::sleep_for(20ms);
    for (int id = 1; id <= 3; ++id) {
        const auto r = c.Exchange(id, 104, 41, 0);
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[3], 'Z') << "sensor " << id;
    }
}

TEST(SimCommands, EepromRoundTripMatchesTheImage) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // A pattern over the description and the analog span, written byte by byte, unconfirmed.
    const QByteArray text = "Tank 7, north wall, level probe.";
    // The 32 characters fill addresses 41 to 72. The word 0x1234 then goes low byte first, 0x34 at
    // 73 and 0x12 at 74.
    for (int i = 0; i < 32; ++i) {
        c.Send(2, 103, 41 + i, uint8_t(text[i]));
        std::this_thread::sleep_for(2ms);
    }
    c.Send(2, 103, 73, 0x34);
    std::this_thread::sleep_for(2ms);
    c.Send(2, 103, 74, 0x12);
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(c.Exchange(2, 104, 0, 0)); // answered only after the writes before it
    const auto image = bus->Eeprom(2);
    // Each read returns two consecutive bytes, 3 and 4 of the reply, so 128 reads at even
    // addresses cover all 256.
    for (int a = 0; a < 256; a += 2) {
        const auto r = c.Exchange(2, 104, a, 0);
        ASSERT_TRUE(r) << "address " << a;
        EXPECT_EQ((*r)[3], image[size_t(a)]) << "address " << a;
        if (a < 255)
            EXPECT_EQ((*r)[4], image[size_t(a + 1)]) << "address " << a + 1;
    }
    // The text is exactly 32 bytes, so the whole image slice from 41 is compared.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&image[41]), 32), text);
    EXPECT_EQ(image[73] | image[74] << 8, 0x1234);
}

TEST(SimCommands, StuckFaultKeepsTheOldByteAtItsAddressOnly) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    // Address 90 is meant to ignore writes, while 93, written in the same run, must still take its
    // new byte.
    ASSERT_EQ(bus->Control(QStringLiteral("fault 2 stuck 100% 90")), QStringLiteral("ok"));
    const auto before = bus->Eeprom(2);
    SimClient c(bus->DevicePath());
    c.Send(2, 103, 90, uint8_t(before[90] + 5));
    std::this_thread::sleep_for(2ms);
    c.Send(2, 103, 93, uint8_t(before[93] + 1));
    std::this_thread::sleep_for(20ms);
    // The read-back is answered only after both writes, so the image is settled when it is read.
    ASSERT_TRUE(c.Exchange(2, 104, 0, 0));
    EXPECT_EQ(bus->Eeprom(2)[90], before[90]);
    EXPECT_EQ(bus->Eeprom(2)[93], uint8_t(before[93] + 1));
    EXPECT_TRUE(bus->Control(QStringLiteral("list")).contains(QStringLiteral("stuck at 90")));
}

TEST(SimCommands, FactoryImageFollowsThePartNumber) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    auto word = [](const std::array<uint8_t, 256>& e, int a) {
        // Words are little-endian: the byte at a is low and a + 1 is high.
        return e[size_t(a)] | e[size_t(a + 1)] << 8;
    };
    // 1: 730864-601, 2: 730859-601 (current output), 3: 730860-501 (older generation).
    const struct {
        int id, range1, range2, out1, out2, lostEcho;
    } rows[] = {{1, 512, 19968, 1000, 10000, 10250},
                {2, 512, 13824, 4000, 20000, 20500},
                {3, 1536, 19968, 1000, 10000, 10250}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const auto e = bus->Eeprom(row.id);
        EXPECT_EQ(word(e, 73), row.range1);
        EXPECT_EQ(word(e, 75), row.range2);
        EXPECT_EQ(word(e, 77), row.out1);
        EXPECT_EQ(word(e, 79), row.out2);
        EXPECT_EQ(word(e, 86), row.lostEcho);
        EXPECT_EQ(word(e, 81), row.range1); // setpoints start at the span's ends
        EXPECT_EQ(word(e, 83), row.range2);
        EXPECT_EQ(e[40], row.id);
        EXPECT_NE(e[1] | e[2] << 8, 0); // a serial number
    }
}

TEST(SimCommands, IdTagMovesOnlyThroughPreambleWriteAndRestart) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // A bare write to the ID tag byte, then a restart: nothing moves.
    c.Send(1, 103, 40, 7);
    std::this_thread::sleep_for(12ms);
    c.Send(1, 119);
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(c.Exchange(1, 3).has_value());
    EXPECT_FALSE(c.Exchange(7, 3).has_value());
    EXPECT_EQ(bus->Eeprom(1)[40], 1);

    // Preamble, write, restart: the sensor answers on the new tag, and only after the restart.
    c.Send(1, 105, 12, 234);
    std::this_thread::sleep_for(12ms);
    c.Send(1, 103, 40, 7);
    std::this_thread::sleep_for(12ms);
    EXPECT_TRUE(c.Exchange(1, 3).has_value()) << "still on the old tag before its restart";
    c.Send(1, 119);
    // The 40 ms timeout falls inside the restart, so no reply is expected on either tag.
    EXPECT_FALSE(c.Exchange(1, 3, 0, 0, 40ms).has_value()) << "deaf while restarting";
    std::this_thread::sleep_for(150ms);
    const auto r = c.Exchange(7, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0], 7);
    // The old tag falls silent, and the bus's own view agrees: 7 is present and 1 is gone.
    EXPECT_FALSE(c.Exchange(1, 3).has_value());
    EXPECT_TRUE(bus->HasSensor(7));
    EXPECT_FALSE(bus->HasSensor(1));
}

TEST(SimCommands, BootloaderAndForeignUnitsAnswerAsTheyDo) {
    auto bus = StartSim(QStringLiteral("mixed"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // In the mixed scenario, unit 3 answers status with the fixed bytes 132, 252, 253, 254 and
    // nothing else.
    const auto boot = c.Exchange(3, 3);
    ASSERT_TRUE(boot);
    EXPECT_EQ((std::array<int, 4>{(*boot)[1], (*boot)[2], (*boot)[3], (*boot)[4]}),
              (std::array<int, 4>{132, 252, 253, 254}));
    EXPECT_FALSE(c.Exchange(3, 123).has_value()) << "a unit without firmware answers nothing else";
    EXPECT_FALSE(c.Exchange(3, 104, 0, 0).has_value());

    // The codes this test counts as one family. Unit 1's code must fall outside it, and units 4
    // and 5 inside.
    const std::set<int> family = {100, 101, 102, 104, 105, 106, 107, 140, 141, 142, 146, 147};
    const auto foreign = c.Exchange(1, 123);
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(family.count((*foreign)[2])) << "code " << int((*foreign)[2]);
    const auto foreignStatus = c.Exchange(1, 3);
    ASSERT_TRUE(foreignStatus);
    EXPECT_NE((*foreignStatus)[1], 132);

    const auto code141 = c.Exchange(2, 123);
    ASSERT_TRUE(code141);
    EXPECT_EQ((*code141)[2], 141);
    // Unit 2 reports code 141, but address 239 must not hold 254.
    const auto marker = c.Exchange(2, 104, 239, 0);
    ASSERT_TRUE(marker);
    EXPECT_NE((*marker)[3], 254);
    for (int id : {4, 5}) {
        const auto r = c.Exchange(id, 123);
        ASSERT_TRUE(r);
        EXPECT_TRUE(family.count((*r)[2]));
    }
}

TEST(SimCommands, FullBusAnswersOnEveryIdTag) {
    auto bus = StartSim(QStringLiteral("full-bus"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    std::set<int> codes;
    // All 32 tags must answer both status and identify with their own tag, and at least 5 distinct
    // codes must appear.
    for (int id = 1; id <= 32; ++id) {
        const auto s = c.Exchange(id, 3);
        const auto i = c.Exchange(id, 123);
        ASSERT_TRUE(s && i) << "ID tag " << id;
        EXPECT_EQ((*s)[0], id);
        EXPECT_EQ((*i)[0], id);
        codes.insert((*i)[2]);
    }
    EXPECT_GE(codes.size(), 5u);
}

TEST(SimCommands, SurvivesTheClientClosingAndReopening) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    ASSERT_TRUE(c.Exchange(1, 3));
    // Three close-and-reopen rounds; after each one, a new exchange with unit 2 must still be
    // answered.
    for (int i = 0; i < 3; ++i) {
        c.Close();
        ASSERT_TRUE(c.Reopen());
        EXPECT_TRUE(c.Exchange(2, 3).has_value()) << "after reopening " << i + 1;
    }
}

} // namespace
