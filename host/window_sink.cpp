// Showing the show in the window at its pace, and acting on the person's keys.
#include "host/window_sink.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/frame_dump.h"
#include "machine/machine.h"
#include "machine/platform.h"

namespace host {

namespace {

using machine::MonotonicNanos;
using machine::SleepNanos;

// The bar stays this long after a seek.
constexpr std::int64_t kBarAfterSeekNanos = 2 * machine::kNanosPerSecond;
// Events are looked at this often while a part computes without handing frames over.
constexpr std::int64_t kPollNanos = 20'000'000;

}  // namespace

WindowSink::WindowSink(show::Show& show, const machine::SharedState& state,
                       std::unique_ptr<Window> window, ScreenshotPlace shots)
    : show_(show), state_(state), window_(std::move(window)), shots_(std::move(shots)) {}

void WindowSink::Seek(show::SeekKey key) {
    if (!show_.Seek(key)) return;
    overlayUntil_ = MonotonicNanos() + kBarAfterSeekNanos;
    seekAskedNanos_ = MonotonicNanos();
    anchored_ = false;
}

void WindowSink::Idle() {
    if (MonotonicNanos() - lastPoll_ > kPollNanos) HandleEvents();
}

void WindowSink::HandleEvents() {
    lastPoll_ = MonotonicNanos();
    const PollResult poll = window_->Poll();
    for (std::uint16_t code : poll.keys) show_.Type(code);
    for (HostAction action : poll.actions) {
        switch (action) {
            case HostAction::Quit:
                show_.Quit();
                return;
            case HostAction::ToggleFullscreen:
                window_->ToggleFullscreen();
                break;
            case HostAction::Screenshot:
                SaveScreenshot();
                break;
            case HostAction::NextScaler:
                window_->CycleScale();
                break;
            case HostAction::PauseResume:
                paused_ = !paused_;
                anchored_ = false;
                overlayUntil_ = 0;
                break;
            case HostAction::StepRetrace:
                paused_ = true;
                stepOnce_ = true;
                break;
            case HostAction::SeekBack:
                Seek(show::SeekKey::Back);
                break;
            case HostAction::SeekForward:
                Seek(show::SeekKey::Forward);
                break;
            case HostAction::PartBack:
                Seek(show::SeekKey::PartBack);
                break;
            case HostAction::PartForward:
                Seek(show::SeekKey::PartForward);
                break;
            case HostAction::ToBeginning:
                Seek(show::SeekKey::ToBeginning);
                break;
        }
    }
}

void WindowSink::Frame(std::int64_t retrace, const machine::SharedState& state) {
    TakeSnapshot(state, &snapshot_);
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
        const std::int64_t due = anchorNanos_ + (retrace - anchorRetrace_) *
                                                    machine::kNanosPerSecond /
                                                    machine::kRetracesPerSecond;
        if (immediate || shown || paused_ || now >= due) {
            show::BarModel bar;
            const bool withBar = paused_ || now < overlayUntil_;
            if (withBar) bar = show_.Bar(paused_);
            window_->Show(snapshot_, withBar ? &bar : nullptr);
            shown = true;
            shownRetrace_ = retrace;
            TracePause(retrace);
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
        HandleEvents();
        if (show_.LetGo(retrace)) return;  // asked to stop, or seeking: on to the target, unseen
        if (paused_ && stepOnce_) return;  // one retrace on; the next shows at once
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

// The trace tells when a pause takes hold on screen (and on which retrace a single step stops)
// and when play resumes.
void WindowSink::TracePause(std::int64_t retrace) {
    if (paused_ && retrace != heldOnScreen_) {
        machine::TraceEvent("paused", std::to_string(retrace));
        heldOnScreen_ = retrace;
    } else if (!paused_ && heldOnScreen_ >= 0) {
        machine::TraceEvent("resumed", std::to_string(retrace));
        heldOnScreen_ = -1;
    }
}

void WindowSink::SaveScreenshot() {
    // A screenshot is a frame dump of the retrace on screen now, saved as a new file in the
    // user's screenshot folder; a second one of the same retrace gets a name of its own.
    if (shownRetrace_ < 0) {
        std::fprintf(stderr, "ZORVEN: no screenshot: nothing is on the screen yet\n");
        return;
    }
    try {
        FrameDumper shots(shots_.folder, shownRetrace_, shownRetrace_);
        const auto saved = shots.CaptureNew(shownRetrace_, state_);
        std::fprintf(stderr, "ZORVEN: screenshot %s\n", PathAsTyped(saved, shots_).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZORVEN: no screenshot: %s\n", e.what());
    }
}

}  // namespace host
