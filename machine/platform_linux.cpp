// The host clock and wait primitives on Linux: CLOCK_MONOTONIC, nanosleep and the futex.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "machine/platform.h"
#include "machine/state.h"

namespace machine {

namespace {

timespec Duration(std::int64_t nanos) {
    return {static_cast<time_t>(nanos / kNanosPerSecond),
            static_cast<long>(nanos % kNanosPerSecond)};
}

}  // namespace

std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

void SleepNanos(std::int64_t nanos) {
    if (nanos <= 0) return;
    const timespec ts = Duration(nanos);
    nanosleep(&ts, nullptr);
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected,
               std::int64_t timeoutNanos) {
    const timespec ts = Duration(timeoutNanos);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, &ts, nullptr,
            0);
}

void FutexWake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

}  // namespace machine
