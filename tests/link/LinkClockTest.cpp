// The link waits by the clock it is given: with a clock that only moves when the link waits, a
// sensor that never answers costs the two time-outs, the retry pause and the frame spacing of
// that clock, and no real time.
#include "link/SensorCommunication.h"

#include <gtest/gtest.h>

namespace {
using std::chrono::milliseconds;

class SteppedClock final : public LinkClock {
public:
    TimePoint Now() override { return now; }
    void SleepUntil(TimePoint due) override {
        ++sleeps;
        now = std::max(now, due);
    }
    void IdleBriefly() override { now += milliseconds(1); }
    TimePoint now{};
    int sleeps = 0;
};

// A port nobody answers on; its waits move the clock on.
class SilentPort final : public SerialPort {
public:
    explicit SilentPort(SteppedClock& clock) : m_clock(clock) {}
    bool Open(int, QString*) override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    bool WriteByte(uint8_t) override {
        if (written++ % 6 == 0)
            starts.push_back(m_clock.Now());
        return true;
    }
    int BytesWaiting() override { return 0; }
    int ReadByte() override { return -1; }
    void DiscardInput() override {}
    bool WaitForInput(int ms) override {
        m_clock.now += milliseconds(ms);
        return false;
    }
    int written = 0;
    std::vector<LinkClock::TimePoint> starts;

private:
    SteppedClock& m_clock;
    bool m_open = false;
};

TEST(LinkClock, TimeOutsRetryAndSpacingGoByTheGivenClock) {
    SteppedClock clock;
    auto owned = std::make_unique<SilentPort>(clock);
    SilentPort& port = *owned;
    SensorCommunication link(std::move(owned));
    link.SetClock(&clock);
    link.OpenCommPort();
    try {
        link.SendCommandAndGetResponse(5, 3, 0, 0);
        FAIL() << "nobody answered";
    } catch (const KestaError& e) {
        EXPECT_EQ(e.Number(), SensorCommunication::errNoResponse);
    }
    ASSERT_EQ(port.starts.size(), 2u) << "tried once more";
    // First time-out, then the retry pause, then the second frame and its time-out.
    EXPECT_GE(
        port.starts[1] - port.starts[0],
        milliseconds(SensorCommunication::kResponseTimeoutMs + SensorCommunication::kRetryPauseMs));
    EXPECT_GE(clock.now - port.starts[1], milliseconds(SensorCommunication::kResponseTimeoutMs));

    // A frame right after another waits out the spacing, on this clock too.
    const int sleepsBefore = clock.sleeps;
    link.SendCommand(5, 1, 0, 0);
    link.SendCommand(5, 1, 0, 0);
    ASSERT_EQ(port.starts.size(), 4u);
    EXPECT_GE(port.starts[3] - port.starts[2], milliseconds(SensorCommunication::kFrameSpacingMs));
    EXPECT_GT(clock.sleeps, sleepsBefore);
}
} // namespace
