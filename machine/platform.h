// The host operating system's clock and wait primitives that launcher and machine share.
//
// One file per target implements this header and all else of the machine that knows its host
// (mapping the machine, handing a retrace over, the trace's appends, the file services):
// platform_linux.cpp (CLOCK_MONOTONIC, nanosleep, futex, processes sharing the machine's memory)
// and platform_web.cpp (a WebAssembly instance that no other program shares memory with: it has
// the monotonic clock but no sleep and no futex, which nothing there waits on).
#pragma once

#include <atomic>
#include <cstdint>

namespace machine {

// The host's monotonic clock in nanoseconds: never set back, the same in every process.
std::int64_t MonotonicNanos();

// Sleeps for `nanos`; a signal ends the sleep early, which is what the host's loops want: they
// look at it next. Returns at once for nanos <= 0.
void SleepNanos(std::int64_t nanos);

// Waits while `word` holds `expected`, for at most `timeoutNanos`, across processes sharing the
// word's memory. Returns on a wake, a timeout, a signal or a word that no longer matches: the
// caller looks at the word again.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t timeoutNanos);
// Wakes one waiter on `word`.
void FutexWake(std::atomic<std::uint32_t>& word);

}  // namespace machine
