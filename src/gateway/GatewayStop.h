#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The gateway's one "stop now" flag. Bus threads sleep on it between rounds and while they wait
// for a converter, so a stop request wakes them at once rather than at their next look.
class GatewayStop {
public:
    using Clock = std::chrono::steady_clock;

    void Request() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }
    bool Requested() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }
    // Sleeps until `until` or a stop request; true when stopped.
    bool SleepUntil(Clock::time_point until) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_until(lock, until, [this] { return m_stopped; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

// Thrown from inside a bus job when a stop was requested, so a search or a round in progress
// ends before its next frame instead of running to its end.
struct GatewayStopped {};
