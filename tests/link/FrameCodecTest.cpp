#include "link/FrameCodec.h"
#include "link/StopWatch.h"

#include <gtest/gtest.h>
#include <thread>

TEST(FrameCodec, ResponseChecksumIsModulo256OverFiveBytes) {
    EXPECT_TRUE(FrameCodec::ResponseChecksumOk({5, 10, 0, 90, 19, 124}));
    EXPECT_TRUE(FrameCodec::ResponseChecksumOk({255, 255, 255, 255, 255, (5 * 255) % 256}));
    EXPECT_FALSE(FrameCodec::ResponseChecksumOk({5, 10, 0, 90, 19, 125}));
}

TEST(StopWatch, RunsOnlyAfterStartAndStopReturnsElapsed) {
    StopWatch w;
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.ElapsedTime(), 0);
    w.StartTimer();
    EXPECT_TRUE(w.IsRunning());
    EXPECT_GT(w.TimerStarted(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_GE(w.StopTimer(), 15);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.ElapsedTime(), 0);
}
