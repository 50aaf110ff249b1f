// The wall clock of the host's loops: the monotonic time, and a sleep that a signal cuts short.
#pragma once

#include <time.h>

#include <cstdint>

namespace launcher {

constexpr std::int64_t kSecond = 1'000'000'000;

inline std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

// A signal ends the sleep early, which is what the loops want: they look at it next.
inline void SleepNanos(std::int64_t nanos) {
    if (nanos <= 0) return;
    timespec ts{static_cast<time_t>(nanos / kSecond), static_cast<long>(nanos % kSecond)};
    nanosleep(&ts, nullptr);
}

}  // namespace launcher
