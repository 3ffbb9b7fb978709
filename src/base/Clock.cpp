/*
 * The origin is fixed at the first call, so readings count from then, plus one.
 */
#include "base/Clock.h"

#include <chrono>

int32_t ClockMs() {
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now() - origin).count()) +
           1;
}
