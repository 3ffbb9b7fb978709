#pragma once

#include "link/LinkClock.h"

#include <algorithm>
#include <functional>
#include <optional>

// Time that passes only when the link waits: a sleep jumps to its end, and a turn of an
// event-processing wait lasts until the next byte arrives, or kTurn when none is on its way (a
// turn of window events may take that long). The port moves it on while the link waits for
// input. Time-outs, retry pauses and frame spacing all run their course without real time.
class VirtualClock final : public LinkClock {
public:
    static constexpr std::chrono::milliseconds kTurn{10};

    TimePoint Now() override { return m_now; }
    void SleepUntil(TimePoint due) override { m_now = std::max(m_now, due); }
    void IdleBriefly() override {
        const std::optional<TimePoint> next = m_nextArrival ? m_nextArrival() : std::nullopt;
        m_now = next && *next < m_now + kTurn ? std::max(m_now, *next) : m_now + kTurn;
    }
    void AdvanceTo(TimePoint t) { m_now = std::max(m_now, t); }
    // When the next input arrives after now, if any is on its way.
    void SetNextArrival(std::function<std::optional<TimePoint>()> next) {
        m_nextArrival = std::move(next);
    }

private:
    TimePoint m_now{};
    std::function<std::optional<TimePoint>()> m_nextArrival;
};
