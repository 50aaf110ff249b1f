// The window's side of the host pump: each frame shown at its moment of wall time, the
// timeline keys (pause, single step, seeks) and the bar, screenshots.
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/display.h"
#include "host/frame_dump.h"
#include "host/window.h"
#include "launcher/host_pump.h"
#include "launcher/stop_signals.h"
#include "launcher/wall_clock.h"
#include "machine/machine.h"

namespace launcher {

namespace {

constexpr std::int64_t kSeekStep = 5 * machine::kRetracesPerSecond;  // 5 s of the show

// The retrace a pause holds on screen, -1 while the show plays: the trace tells when a pause
// takes hold (and on which retrace a single step stops) and when play resumes.
std::int64_t heldOnScreen = -1;

void TracePauseOnScreen(bool paused, std::int64_t retrace) {
    if (paused && retrace != heldOnScreen) {
        machine::TraceEvent("paused", std::to_string(retrace));
        heldOnScreen = retrace;
    } else if (!paused && heldOnScreen >= 0) {
        machine::TraceEvent("resumed", std::to_string(retrace));
        heldOnScreen = -1;
    }
}

}  // namespace

void HostPump::SeekTo(std::int64_t target, std::int64_t current) {
    if (std::int64_t length = ShowLength(); length > 0) target = std::min(target, length - 1);
    target = std::max<std::int64_t>(target, 0);
    overlayUntil_ = MonotonicNanos() + 2 * kSecond;
    anchored_ = false;
    seekAskedNanos_ = MonotonicNanos();
    if (target <= current) {
        // Back: the show is taken back to the start of the step that holds the target and
        // computed from there, unseen, up to it.
        request_ = {Request::SeekBack, target, 0};
    } else {
        WantFramesFrom(target);
    }
}

void HostPump::HandleWindowEvents(std::int64_t retrace) {
    lastPoll_ = MonotonicNanos();
    host::PollResult poll = window_->Poll();
    if (poll.quit) {
        request_ = {Request::Quit, 0, 0};
        return;
    }
    for (std::uint16_t code : poll.keys) typedKeys_.push_back(code);
    if (poll.screenshot) SaveScreenshot(shownRetrace_);
    for (host::TimelineKey key : poll.timeline) {
        switch (key) {
        case host::TimelineKey::PauseResume:
            paused_ = !paused_;
            anchored_ = false;
            overlayUntil_ = 0;
            break;
        case host::TimelineKey::StepRetrace:
            paused_ = true;
            stepOnce_ = true;
            break;
        default:
            if (retrace >= 0) TimelineSeek(key, retrace);  // nothing on screen yet to seek from
            break;
        }
    }
}

void HostPump::TimelineSeek(host::TimelineKey key, std::int64_t retrace) {
    switch (key) {
    case host::TimelineKey::ToBeginning:
        SeekTo(0, retrace);
        break;
    case host::TimelineKey::SeekBack:
        SeekTo(retrace - kSeekStep, retrace);
        break;
    case host::TimelineKey::SeekForward:
        SeekTo(retrace + kSeekStep, retrace);
        break;
    case host::TimelineKey::PartBack: {
        // Back to the start of this step, or to the one before when it has only just begun.
        std::int64_t first = StepFirst(step_);
        if (first < 0 || retrace - first < machine::kRetracesPerSecond) first = step_ > 0 ? StepFirst(step_ - 1) : 0;
        SeekTo(std::max<std::int64_t>(first, 0), retrace);
        break;
    }
    case host::TimelineKey::PartForward:
        if (step_ >= steps_) break;  // the closing line is the last step
        if (std::int64_t next = StepFirst(step_ + 1); next >= 0) {
            SeekTo(next, retrace);
        } else {
            // Not known yet: frames resume where the next step begins.
            overlayUntil_ = MonotonicNanos() + 2 * kSecond;
            seekAskedNanos_ = MonotonicNanos();
            anchored_ = false;
            seekToNextStep_ = true;
            state_.captureFrom = INT64_MAX;
        }
        break;
    default:
        break;
    }
}

void HostPump::ShowInWindow(std::int64_t retrace) {
    host::TakeSnapshot(state_, snapshot_.get());
    if (survey_) survey_->Poll();
    // After a start, a seek or a single step the frame shows at once; else at its time.
    const bool immediate = stepOnce_ || !anchored_;
    stepOnce_ = false;
    if (!anchored_) {
        anchored_ = true;
        anchorRetrace_ = retrace;
        anchorNanos_ = MonotonicNanos();
    }
    bool shown = false;
    for (;;) {
        const std::int64_t now = MonotonicNanos();
        const std::int64_t due = anchorNanos_ + (retrace - anchorRetrace_) * kSecond / machine::kRetracesPerSecond;
        if (immediate || shown || paused_ || now >= due) {
            host::TimelineOverlay bar;
            const bool withBar = paused_ || now < overlayUntil_;
            if (withBar) bar = Overlay(retrace);
            window_->Show(*snapshot_, withBar ? &bar : nullptr);
            shown = true;
            shownRetrace_ = retrace;
            TracePauseOnScreen(paused_, retrace);
            if (seekAskedNanos_ != 0) {
                // How long the seek took, from the key to its frame on the screen.
                if (machine::Tracing()) {
                    char args[48];
                    std::snprintf(args, sizeof args, "%lld %.1f", static_cast<long long>(retrace),
                                  static_cast<double>(MonotonicNanos() - seekAskedNanos_) / 1e6);
                    machine::TraceEvent("seekshown", args);
                }
                seekAskedNanos_ = 0;
            }
        }
        if (shown && !paused_) {
            // Far behind (the machine was held up): the clock starts again from here.
            if (now - due > 100'000'000) {
                anchorRetrace_ = retrace;
                anchorNanos_ = now;
            }
            return;
        }
        HandleWindowEvents(retrace);
        if (int sig = StopSignal(); sig != 0 && request_.kind == Request::None) request_ = {Request::Stop, 0, sig};
        if (request_.kind != Request::None) return;
        if (state_.captureFrom > retrace) return;  // seeking forward: on to the target, unseen
        if (paused_ && stepOnce_) return;          // one retrace on; the next shows at once
        if (!paused_ && !anchored_) {
            // Resumed: this frame counts as due now.
            anchored_ = true;
            anchorRetrace_ = retrace;
            anchorNanos_ = MonotonicNanos();
            continue;
        }
        SleepNanos(paused_ ? 10'000'000 : std::clamp<std::int64_t>(due - now, 0, 20'000'000));
    }
}

host::TimelineOverlay HostPump::Overlay(std::int64_t retrace) const {
    host::TimelineOverlay o;
    o.length = std::max<std::int64_t>(ShowLength(), retrace + 1);
    o.position = retrace;
    o.paused = paused_;
    for (int i = 0; i <= steps_; ++i) {
        const std::int64_t first = StepFirst(i);
        if (first < 0) continue;
        std::int64_t end = -1;
        for (int j = i + 1; j <= steps_ && end < 0; ++j) end = StepFirst(j);
        if (end < 0) end = o.length;
        const std::string name =
            static_cast<std::size_t>(i) < plannedNames_.size() ? plannedNames_[static_cast<std::size_t>(i)] : "closing";
        if (end > first) o.parts.push_back({name, first, end});
    }
    return o;
}

void HostPump::SaveScreenshot(std::int64_t retrace) {
    // A screenshot is a frame dump of the retrace on screen now, kept in screenshots/.
    try {
        host::FrameDumper shots("screenshots", retrace, retrace);
        shots.Capture(retrace, state_);
        std::fprintf(stderr, "ZORVEN: screenshot %s\n", shots.FramePath(retrace).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZORVEN: no screenshot: %s\n", e.what());
    }
}

}  // namespace launcher
