#pragma once

#include <cstdint>

// Millisecond stopwatch over the program's clock; a start time of 0 means "not running".
class StopWatch {
public:
    void StartTimer();
    bool IsRunning() const { return m_start > 0; }
    int32_t ElapsedTime() const;
    int32_t TimerStarted() const { return m_start; }
    int32_t StopTimer();

private:
    int32_t m_start = 0;
};
