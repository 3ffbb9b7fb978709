#pragma once

#include <chrono>

// What the link waits by: its time-outs, the spacing between frames and its pauses. The program
// keeps the real clock; a caller that must not sit out real waits (a fuzzer driving thousands of
// exchanges a second through time-outs and retries) gives the link a clock of its own.
class LinkClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~LinkClock() = default;
    virtual TimePoint Now() = 0;
    // Waits until `due` without letting window events run.
    virtual void SleepUntil(TimePoint due) = 0;
    // One turn of a wait that lets window events run: run them, then about a millisecond passes.
    virtual void IdleBriefly() = 0;

    // The system's steady clock, the thread's sleep and the window's events.
    static LinkClock& Real();
};
