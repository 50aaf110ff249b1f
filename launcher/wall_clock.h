// The wall clock of the host's loops: the monotonic time, and a sleep that a signal cuts short.
#pragma once

#include <cstdint>

#include "machine/platform.h"
#include "machine/state.h"

namespace launcher {

constexpr std::int64_t kSecond = machine::kNanosPerSecond;

using machine::MonotonicNanos;
using machine::SleepNanos;

}  // namespace launcher
