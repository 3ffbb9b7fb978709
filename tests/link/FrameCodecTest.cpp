/*
 * Tests FrameCodec's response checksum and its rule for when a response answers a request, and
 * checks that StopWatch runs only between StartTimer and StopTimer.
 */
#include "link/FrameCodec.h"
#include "link/StopWatch.h"

#include <gtest/gtest.h>
#include <thread>

TEST(FrameCodec, ResponseChecksumIsModulo256OverFiveBytes) {
    // 5+10+0+90+19 = 124, so a last byte of 124 passes and 125 fails.
    EXPECT_TRUE(FrameCodec::ResponseChecksumOk({5, 10, 0, 90, 19, 124}));
    // 5·255 = 1275, and 1275 mod 256 = 251, which shows that the sum wraps.
    EXPECT_TRUE(FrameCodec::ResponseChecksumOk({255, 255, 255, 255, 255, (5 * 255) % 256}));
    EXPECT_FALSE(FrameCodec::ResponseChecksumOk({5, 10, 0, 90, 19, 125}));
}

TEST(FrameCodec, OnlyIdentificationAndReadAnswersAreMatchedToTheirRequest) {
    const auto read77 = FrameCodec::BuildCommand(5, 104, 77, 0);
    const auto read300 = FrameCodec::BuildCommand(5, 104, 300, 0); // goes out as 44, 1
    const auto identify = FrameCodec::BuildCommand(5, 123, 0, 0);
    const auto status = FrameCodec::BuildCommand(5, 3, 0, 0);
    struct Case {
        // A reference is enough here because the frames outlive the loop.
        const FrameCodec::Frame& request;
        std::array<int, 6> response;
        bool answers;
    } cases[] = {
        {read77, {5, 104, 77, 12, 34, 232}, true},
        {read77, {5, 104, 75, 12, 34, 230}, false}, // another address
        {read77, {5, 123, 77, 12, 34, 251}, false}, // another command
        {read300, {5, 104, 44, 0, 0, 153}, true},   // only the low byte comes back
        {identify, {5, 123, 101, 60, 0, 33}, true},
        {identify, {5, 104, 101, 60, 0, 14}, false},
        {identify, {5, 10, 0, 90, 19, 124}, false},
        {status, {5, 104, 75, 0, 54, 238}, true}, // a status answer repeats nothing
        {status, {5, 10, 0, 90, 19, 124}, true},
    };
    // On a mismatch, the message prints the request's third byte and the response's second and
    // third.
    for (const Case& c : cases)
        EXPECT_EQ(FrameCodec::AnswersRequest(c.request, c.response), c.answers)
            << int(c.request[2]) << " answered by " << c.response[1] << " " << c.response[2];
}

TEST(StopWatch, RunsOnlyAfterStartAndStopReturnsElapsed) {
    StopWatch w;
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.ElapsedTime(), 0);
    w.StartTimer();
    EXPECT_TRUE(w.IsRunning());
    // TimerStarted is positive once running; after StopTimer, ElapsedTime reads 0 again.
    EXPECT_GT(w.TimerStarted(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_GE(w.StopTimer(), 15);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.ElapsedTime(), 0);
}
