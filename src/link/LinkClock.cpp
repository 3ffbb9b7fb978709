/*
 * Supplies the program's real LinkClock: a function-local static created on the first call to Real
 * and shared by every caller. Its sleeps block the calling thread, and its brief idle runs pending
 * window events.
 */
#include "link/LinkClock.h"

#include "base/Wait.h"

#include <thread>

namespace {

class RealClock final : public LinkClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void SleepUntil(TimePoint due) override { std::this_thread::sleep_until(due); }
    void IdleBriefly() override { ProcessEventsBriefly(); }
};

} // namespace

LinkClock& LinkClock::Real() {
    static RealClock clock;
    return clock;
}
