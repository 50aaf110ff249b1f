// The retrace clock: real time on the monotonic clock, or virtual time that costs nothing.
//
// Retrace n starts at n/70 s after the show began. In virtual time every wait moves the clock
// forward at once, and every retrace it passes is handed to the host as a captured frame.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "machine/host_side.h"
#include "machine/internal.h"
#include "machine/machine.h"

namespace machine {

namespace {

LocalFrameSink localSink;

std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

// Sleeps until the show's time `target` (absolute, so late wake-ups do not add up).
void SleepUntil(std::int64_t target) {
    std::int64_t absolute = State().realEpochNanos + target;
    timespec ts{static_cast<time_t>(absolute / kNanosPerSecond),
                static_cast<long>(absolute % kNanosPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long timeoutNanos) {
    timespec ts{0, timeoutNanos};
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

// Hands retrace n to the host and waits until it has taken the frame.
void HandOverFrame(std::int64_t n) {
    SharedState& s = State();
    detail::FlushDacBurst();
    s.capturedRetrace = n;
    if (localSink) {
        localSink(n);
        return;
    }
    std::uint32_t wanted = s.frameReady.fetch_add(1) + 1;
    FutexWake(s.frameReady);
    for (;;) {
        std::uint32_t taken = s.frameTaken.load();
        if (taken == wanted) return;
        FutexWait(s.frameTaken, taken, 100'000'000);
        detail::CheckQuit();
    }
}

// The next retrace start strictly after `now`. Called during a retrace this is the start of the
// following one, which is what polling "while in retrace, then until retrace" gives.
std::int64_t NextRetraceAfter(std::int64_t now) { return RetraceStart(RetraceIndexAt(now) + 1); }


void WaitForNextRetrace(const char* event) {
    detail::CheckQuit();
    SharedState& s = State();
    std::int64_t target = NextRetraceAfter(Now());
    if (s.clockMode == ClockMode::Virtual) {
        detail::AdvanceVirtualClock(target);
    } else {
        detail::FlushDacBurst();
        SleepUntil(target);
        detail::DeliverScriptedKeys(target);
    }
    TraceEvent(event);
}

}  // namespace

void SetLocalFrameSink(LocalFrameSink sink) { localSink = std::move(sink); }

namespace detail {

void DeliverScriptedKeys(std::int64_t now) {
    SharedState& s = State();
    while (s.scriptNext < s.scriptCount && s.script[s.scriptNext].atNanos <= now) {
        PushKey(s.script[s.scriptNext].code);
        ++s.scriptNext;
    }
}

void AdvanceVirtualClock(std::int64_t target) {
    SharedState& s = State();
    std::int64_t from = s.virtualNanos.load();
    if (target <= from) return;
    // Retrace 0 begins with the show: the first move of the clock passes it.
    if (s.captureFrames) {
        const std::int64_t last = RetraceIndexAt(target);
        for (std::int64_t n = std::max(s.nextRetrace, s.captureFrom); n <= last; ++n) {
            s.virtualNanos = std::max(from, RetraceStart(n));
            s.nextRetrace = n + 1;
            DeliverScriptedKeys(s.virtualNanos);
            HandOverFrame(n);
        }
    }
    s.virtualNanos = target;
    s.nextRetrace = std::max(s.nextRetrace, RetraceIndexAt(target) + 1);
    DeliverScriptedKeys(target);
}

void Beat() {
    if (!IsAttached()) return;
    SharedState& s = State();
    s.heartbeat.store(s.heartbeat.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void CheckQuit() {
    if (!IsAttached()) return;
    Beat();
    if (State().quitRequested.load() != 0) Terminate(0);
}

}  // namespace detail

std::int64_t Now() {
    SharedState& s = State();
    if (s.clockMode == ClockMode::Virtual) return s.virtualNanos.load();
    return MonotonicNanos() - s.realEpochNanos;
}

std::uint8_t InInputStatus1() {
    SharedState& s = State();
    if (s.clockMode == ClockMode::Virtual) detail::AdvanceVirtualClock(s.virtualNanos + 1000);
    std::int64_t now = Now();
    bool inRetrace = now - RetraceStart(RetraceIndexAt(now)) < kRetracePulseNanos;
    return inRetrace ? 0x08 : 0x00;  // bit 3: vertical retrace in progress
}

void WaitRetrace() { WaitForNextRetrace("retrace"); }

void PaceFrame() {
    if (State().pace == Pace::Fast) {
        detail::CheckQuit();
        return;
    }
    WaitForNextRetrace("pace");
}

void Delay(unsigned milliseconds) {
    detail::CheckQuit();
    SharedState& s = State();
    if (Tracing()) TraceEvent("delay", std::to_string(milliseconds));
    std::int64_t target = Now() + static_cast<std::int64_t>(milliseconds) * 1'000'000;
    if (s.clockMode == ClockMode::Virtual) {
        detail::AdvanceVirtualClock(target);
    } else {
        detail::FlushDacBurst();
        SleepUntil(target);
        detail::DeliverScriptedKeys(target);
    }
}

}  // namespace machine
