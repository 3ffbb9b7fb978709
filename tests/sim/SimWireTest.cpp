// What the line does: wire timing, single-wire echo, frame synchronisation, and every fault kind
// as the client on the other end sees it.

#include "SimClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Measures on the steady clock, so changes to the wall clock cannot shorten or stretch a measured
// interval.
double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

TEST(SimWire, WireTimingGivesLowerBounds) {
    // Runs with fast off so that the line's byte timing and turnaround are actually modelled.
    auto bus = StartSim(QStringLiteral("demo"), /*fast=*/false);
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    // Six bytes in, 2 ms turnaround, six bytes out, each byte 10/19200 s: at least 8.25 ms.
    for (int i = 0; i < 5; ++i) {
        // Any leftover bytes are dropped so that the timed read sees only this exchange.
        c.Discard();
        const auto t0 = Clock::now();
        c.Send(1, 3);
        const QByteArray r = c.Read(6, 100ms);
        const double ms = MsSince(t0);
        ASSERT_EQ(r.size(), 6);
        // 8.0 ms rather than 8.25 leaves a little room for clock granularity.
        EXPECT_GE(ms, 8.0);
    }
    // The first answer byte cannot come before the frame is in and the turnaround is over.
    c.Discard();
    auto t0 = Clock::now();
    c.Send(1, 123);
    ASSERT_EQ(c.Read(1, 100ms).size(), 1);
    // Six bytes in take 6 * 10 / 19200 s = 3.125 ms; with the 2 ms turnaround that makes 5.125 ms,
    // checked against 5.0.
    EXPECT_GE(MsSince(t0), 5.0);
    // Drains the rest of that six-byte answer.
    c.Read(5, 100ms);
    // 800 waveform bytes take at least 800 * 10 / 19200 s = 417 ms on the wire.
    c.Discard();
    t0 = Clock::now();
    c.Send(1, 100);
    EXPECT_EQ(c.Read(800, 2000ms).size(), 800);
    EXPECT_GE(MsSince(t0), 417.0);
}

TEST(SimWire, SingleWireReturnsEveryByteSent) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    EXPECT_TRUE(bus->Control(QStringLiteral("wiring single")).startsWith(QStringLiteral("ok")));
    SimClient c(bus->DevicePath());
    c.Discard();
    c.Send(2, 3);
    // Twelve bytes: the six just sent come back first, then sensor 2's six-byte answer.
    const QByteArray got = c.Read(12, 200ms);
    ASSERT_EQ(got.size(), 12);
    EXPECT_EQ(got.left(6), SimClient::Frame(2, 3));
    EXPECT_EQ(uint8_t(got[6]), 2);
    EXPECT_TRUE(ChecksumOk(got.mid(6)));
    // The detection frame to ID tag 254 comes back as it went out, and nobody answers it.
    c.Discard();
    c.Send(254, 2);
    // Waiting until the line stays quiet for 40 ms shows that nothing follows the echoed frame.
    EXPECT_EQ(c.ReadUntilQuiet(40ms), SimClient::Frame(254, 2));
}

TEST(SimWire, ResynchronisesAfterGarbageAndIgnoresBadFrames) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    const struct {
        const char* name;
        QByteArray bytes;
        bool answered;
    } cases[] = {
        {"noise, then a frame", QByteArray("\x01\x55\xAA\x07", 4) + SimClient::Frame(1, 3), true},
        {"a bad checksum", SimClient::Frame(1, 3).left(5) + char(0), false},
        {"a frame cut short, then a good one",
         SimClient::Frame(2, 3).left(4) + SimClient::Frame(1, 3), true},
        {"start byte inside the payload", SimClient::Frame(1, 104, 0xAA, 0), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.Discard();
        // Counters are reset per case so FramesReceived counts only the bytes written here.
        bus->ResetCounters();
        c.Write(k.bytes);
        const QByteArray r = c.ReadUntilQuiet(60ms);
        if (k.answered) {
            ASSERT_EQ(r.size(), 6);
            // Each answered case ends with a frame to sensor 1, and the frame cut short to sensor
            // 2 must get no answer, so the reply starts with 1.
            EXPECT_EQ(uint8_t(r[0]), 1);
            EXPECT_TRUE(ChecksumOk(r));
            // Exactly one frame counts: noise, a truncated frame and a bad checksum are never
            // counted as frames.
            EXPECT_EQ(bus->FramesReceived(), 1);
        } else {
            EXPECT_TRUE(r.isEmpty());
            EXPECT_EQ(bus->FramesReceived(), 0);
        }
    }
    // A half frame left on the line is forgotten after a pause; the next frame is fine.
    c.Write(SimClient::Frame(1, 3).left(3));
    std::this_thread::sleep_for(80ms);
    EXPECT_TRUE(c.Exchange(1, 3).has_value());
}

// Pairs a control command with a check applied to whatever the client read after asking sensor 1
// for status.
struct FaultCase {
    const char* command;
    std::function<void(const QByteArray& answer)> check;
};

TEST(SimWire, EachFaultKindAsTheClientSeesIt) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    const FaultCase cases[] = {
        {"fault 1 silent", [](const QByteArray& a) { EXPECT_TRUE(a.isEmpty()); }},
        {"fault 1 drop 100%", [](const QByteArray& a) { EXPECT_TRUE(a.isEmpty()); }},
        {"fault 1 checksum",
         [](const QByteArray& a) {
             ASSERT_EQ(a.size(), 6);
             EXPECT_EQ(uint8_t(a[0]), 1);
             EXPECT_FALSE(ChecksumOk(a));
         }},
        {"fault 1 wrong-id 9",
         [](const QByteArray& a) {
             // The wrong-ID fault still sends a well-formed frame whose only fault is that it
             // claims ID 9.
             ASSERT_EQ(a.size(), 6);
             EXPECT_EQ(uint8_t(a[0]), 9);
             EXPECT_TRUE(ChecksumOk(a));
         }},
        {"fault 1 short", [](const QByteArray& a) { EXPECT_EQ(a.size(), 5); }},
        {"fault 1 garbage 4",
         [](const QByteArray& a) {
             // Ten bytes are a valid six-byte answer followed by four extra bytes.
             ASSERT_EQ(a.size(), 10);
             EXPECT_TRUE(ChecksumOk(a.left(6)));
         }},
        {"unplug 1", [](const QByteArray& a) { EXPECT_TRUE(a.isEmpty()); }},
    };
    for (const FaultCase& k : cases) {
        SCOPED_TRACE(k.command);
        // Each case must first be accepted with exactly "ok".
        ASSERT_EQ(bus->Control(QString::fromLatin1(k.command)), QStringLiteral("ok"));
        c.Discard();
        c.Send(1, 3);
        k.check(c.ReadUntilQuiet(60ms));
        // The fault is the sensor's own: its neighbour answers normally.
        const auto other = c.Exchange(2, 3);
        ASSERT_TRUE(other);
        EXPECT_TRUE(ChecksumOk(*other));
        // Both clear and plug are sent after every case with their replies unchecked, so one path
        // restores sensor 1 whichever fault was set.
        bus->Control(QStringLiteral("clear 1"));
        bus->Control(QStringLiteral("plug 1"));
        std::this_thread::sleep_for(120ms); // a replugged sensor restarts first
        EXPECT_TRUE(c.Exchange(1, 3).has_value()) << "after clearing";
    }
}

TEST(SimWire, SilentSensorStillObeysButDroppedFramesAreLost) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    bus->Control(QStringLiteral("fault 1 silent"));
    // Command 103 writes 'S' to EEPROM byte 41; a silent sensor must still carry it out.
    c.Send(1, 103, 41, 'S');
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(c.Exchange(2, 3)); // frames are handled in order: the write is done
    EXPECT_EQ(bus->Eeprom(1)[41], 'S');
    bus->Control(QStringLiteral("clear 1"));
    // Dropping every frame means the following 'D' write never arrives, so byte 41 keeps 'S'.
    bus->Control(QStringLiteral("fault 1 drop 1.0"));
    c.Send(1, 103, 41, 'D');
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(c.Exchange(2, 3));
    EXPECT_EQ(bus->Eeprom(1)[41], 'S');
}

TEST(SimWire, LateAnswerComesAfterTheGivenDelay) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    ASSERT_EQ(bus->Control(QStringLiteral("fault 1 late 90")), QStringLiteral("ok"));
    c.Discard();
    const auto t0 = Clock::now();
    c.Send(1, 3);
    // Nothing may arrive in the first 60 ms; the answer must come within the next 200 ms and no
    // sooner than 90 ms after sending.
    EXPECT_TRUE(c.Read(6, 60ms).isEmpty());
    const QByteArray r = c.Read(6, 200ms);
    EXPECT_EQ(r.size(), 6);
    EXPECT_GE(MsSince(t0), 90.0);
}

TEST(SimWire, ShareAndBusWideFaults) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    ASSERT_EQ(bus->Control(QStringLiteral("fault 1 drop 50%")), QStringLiteral("ok"));
    int answered = 0;
    for (int i = 0; i < 60; ++i)
        answered += c.Exchange(1, 3, 0, 0, 30ms).has_value();
    // Wide bounds of 6 to 54 out of 60 allow for the randomness of a 50 % drop rate.
    EXPECT_GT(answered, 5);
    EXPECT_LT(answered, 55);

    // Sensor 1's own fault is cleared first, so only the bus-wide fault can spoil its checksum.
    bus->Control(QStringLiteral("clear 1"));
    ASSERT_EQ(bus->Control(QStringLiteral("fault bus checksum")), QStringLiteral("ok"));
    for (int id = 1; id <= 3; ++id) {
        const auto r = c.Exchange(id, 3);
        ASSERT_TRUE(r);
        EXPECT_FALSE(ChecksumOk(*r)) << "sensor " << id;
    }
    bus->Control(QStringLiteral("clear bus"));
    // After clear bus, every sensor's answer must have a correct checksum again.
    for (int id = 1; id <= 3; ++id)
        EXPECT_TRUE(ChecksumOk(*c.Exchange(id, 3)));
}

} // namespace
