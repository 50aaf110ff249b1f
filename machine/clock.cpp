// The retrace clock: virtual time that costs nothing.
//
// Retrace n starts at n/70 s after the show began. Every wait moves the clock forward at once,
// and every retrace it passes is handed to the host as a captured frame.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "machine/host_side.h"
#include "machine/internal.h"
#include "machine/machine.h"

namespace machine {

namespace {

LocalFrameSink localSink;

// Hands retrace n to the host and waits until it has taken the frame.
void HandOverFrame(std::int64_t n) {
    SharedState& s = State();
    detail::FlushDacBurst();
    s.capturedRetrace = n;
    if (localSink) {
        localSink(n);
        return;
    }
    detail::HandOverToHost(s);
}

// The next retrace start strictly after `now`. Called during a retrace this is the start of the
// following one, which is what polling "while in retrace, then until retrace" gives.
std::int64_t NextRetraceAfter(std::int64_t now) {
    return RetraceStart(RetraceIndexAt(now) + 1);
}

void WaitForNextRetrace(const char* event) {
    detail::CheckQuit();
    detail::AdvanceVirtualClock(NextRetraceAfter(Now()));
    TraceEvent(event);
}

}  // namespace

void SetLocalFrameSink(LocalFrameSink sink) {
    localSink = std::move(sink);
}

namespace detail {

void DeliverScriptedKeys(std::int64_t now) {
    SharedState& s = State();
    const std::uint32_t count = std::min<std::uint32_t>(s.scriptCount, kMaxScriptedKeys);
    for (std::uint32_t next = s.scriptNext; next < count && s.script[next].atNanos <= now;) {
        PushKey(s.script[next].code);
        s.scriptNext = ++next;
    }
}

void AdvanceVirtualClock(std::int64_t target) {
    SharedState& s = State();
    if (target <= s.pc.virtualNanos) return;
    if (!localSink) detail::MaybeCheckpoint(s);
    std::int64_t from = s.pc.virtualNanos;
    // Retrace 0 begins with the show: the first move of the clock passes it.
    if (s.captureFrames) {
        const std::int64_t last = RetraceIndexAt(target);
        for (std::int64_t n = std::max(s.pc.nextRetrace, s.captureFrom); n <= last; ++n) {
            s.pc.virtualNanos = std::max(from, RetraceStart(n));
            s.pc.nextRetrace = n + 1;
            DeliverScriptedKeys(s.pc.virtualNanos);
            HandOverFrame(n);
            // The host may have moved the first retrace it wants on while it held this one
            // (a seek forward, or a waypoint of a stretch computed unseen): none before is
            // handed over.
            n = std::max(n, s.captureFrom - 1);
        }
    }
    s.pc.virtualNanos = target;
    s.pc.nextRetrace = std::max(s.pc.nextRetrace, RetraceIndexAt(target) + 1);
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
    return State().pc.virtualNanos;
}

std::uint8_t InInputStatus1() {
    detail::AdvanceVirtualClock(Now() + 1000);
    std::int64_t now = Now();
    bool inRetrace = now - RetraceStart(RetraceIndexAt(now)) < kRetracePulseNanos;
    return inRetrace ? 0x08 : 0x00;  // bit 3: vertical retrace in progress
}

void WaitRetrace() {
    WaitForNextRetrace("retrace");
}

void PaceFrame() {
    if (State().pace == Pace::Fast) {
        detail::CheckQuit();
        return;
    }
    WaitForNextRetrace("pace");
}

void Delay(unsigned milliseconds) {
    detail::CheckQuit();
    if (Tracing()) TraceEvent("delay", std::to_string(milliseconds));
    detail::AdvanceVirtualClock(Now() + static_cast<std::int64_t>(milliseconds) * 1'000'000);
}

}  // namespace machine
