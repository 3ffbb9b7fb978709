/*
 * Measures milliseconds on ClockMs, and StopTimer returns the elapsed time and resets to not
 * running.
 */
#include "link/StopWatch.h"

#include "base/Clock.h"

void StopWatch::StartTimer() {
    m_start = ClockMs();
}

int32_t StopWatch::ElapsedTime() const {
    return IsRunning() ? ClockMs() - m_start : 0;
}

int32_t StopWatch::StopTimer() {
    const int32_t elapsed = ElapsedTime();
    m_start = 0;
    return elapsed;
}
