// Showing the show in the window at its pace, and acting on the person's keys.
#include "host/window_sink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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
// The pointer and the bar it brings stay this long after the mouse last moved.
constexpr std::int64_t kPointerNanos = 2 * machine::kNanosPerSecond;
// The title says what F12 saved this long; the bar shows the hint of the keys this long at start.
constexpr std::int64_t kSaidNanos = 3 * machine::kNanosPerSecond;
constexpr std::int64_t kHintNanos = 3 * machine::kNanosPerSecond;
// Events are looked at this often while a part computes without handing frames over.
constexpr std::int64_t kPollNanos = 20'000'000;

}  // namespace

std::string PaceText(int pace) {
    if (pace >= 0) return std::to_string(1 << pace) + "x";
    return "1/" + std::to_string(1 << -pace) + "x";
}

std::int64_t PacedNanos(std::int64_t retraces, int pace) {
    const std::int64_t nanos = retraces * machine::kNanosPerSecond;
    return pace >= 0 ? nanos / (machine::kRetracesPerSecond << pace)
                     : (nanos << -pace) / machine::kRetracesPerSecond;
}

WindowSink::WindowSink(show::Show& show, const machine::SharedState& state,
                       std::unique_ptr<Window> window, ScreenshotPlace shots)
    : show_(show), state_(state), window_(std::move(window)), shots_(std::move(shots)) {
    pointerUntil_ = MonotonicNanos() + kPointerNanos;
}

void WindowSink::Seek(show::SeekKey key) {
    if (!show_.Seek(key)) return;
    overlayUntil_ = std::max(overlayUntil_, MonotonicNanos() + kBarAfterSeekNanos);
    seekAskedNanos_ = MonotonicNanos();
    anchored_ = false;
}

void WindowSink::SeekTo(std::int64_t retrace) {
    if (!show_.SeekTo(retrace)) return;
    machine::TraceEvent("mouseseek", std::to_string(retrace));
    overlayUntil_ = std::max(overlayUntil_, MonotonicNanos() + kBarAfterSeekNanos);
    seekAskedNanos_ = MonotonicNanos();
    anchored_ = false;
}

void WindowSink::StepBack() {
    // One retrace back is a seek, and holds like a single step forward.
    paused_ = true;
    stepsAhead_ = 0;
    Seek(show::SeekKey::RetraceBack);
}

void WindowSink::SetPace(int pace) {
    if (pace == pace_) return;
    pace_ = pace;
    // The clock goes on from the frame on the screen at the new pace.
    if (anchored_ && shownRetrace_ >= 0) {
        anchorRetrace_ = shownRetrace_;
        anchorNanos_ = MonotonicNanos();
    }
    overlayUntil_ = std::max(overlayUntil_, MonotonicNanos() + kBarAfterSeekNanos);
    machine::TraceEvent("speed", PaceText(pace_));
}

void WindowSink::Idle() {
    if (MonotonicNanos() - lastPoll_ > kPollNanos) HandleEvents();
}

void WindowSink::HandleEvents() {
    lastPoll_ = MonotonicNanos();
    const PollResult poll = window_->Poll();
    const std::int64_t now = MonotonicNanos();
    for (const PointerEvent& event : poll.pointer) HandlePointer(event, now);
    HidePointerWhenStill(now);
    ScrubTowardsPointer();
    for (std::uint16_t code : poll.keys) show_.Type(code);
    for (HostAction action : poll.actions) {
        switch (action) {
            case HostAction::Quit:
                show_.Quit();
                return;
            case HostAction::ToggleFullscreen:
                window_->ToggleFullscreen();
                machine::TraceEvent("fullscreen", window_->IsFullscreen() ? "1" : "0");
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
                ++stepsAhead_;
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
            case HostAction::StepBack:
                StepBack();
                break;
            case HostAction::Slower:
                SetPace(SlowerPace(pace_));
                break;
            case HostAction::Faster:
                SetPace(FasterPace(pace_));
                break;
            case HostAction::MinuteBack:
                Seek(show::SeekKey::MinuteBack);
                break;
            case HostAction::MinuteForward:
                Seek(show::SeekKey::MinuteForward);
                break;
            case HostAction::ToggleInfo:
                info_ = !info_;
                machine::TraceEvent("info", info_ ? "1" : "0");
                break;
        }
    }
}

void WindowSink::SetHover(std::int64_t hover) {
    if (hover == hover_) return;
    hover_ = hover;
    machine::TraceEvent("hover", hover >= 0 ? std::to_string(hover) : "-");
}

void WindowSink::HandlePointer(const PointerEvent& event, std::int64_t now) {
    if (event.kind == PointerEvent::Leave) {
        // Out of the window the pointer names nothing; a drag goes on where it was let go.
        if (!scrubbing_) SetHover(-1);
        return;
    }
    if (!pointerShown_) {
        window_->ShowPointer(true);
        pointerShown_ = true;
        machine::TraceEvent("pointer", "1");
    }
    pointerUntil_ = now + kPointerNanos;
    overlayUntil_ = std::max(overlayUntil_, pointerUntil_);
    // Where the pointer is on the bar, laid out as the bar is drawn now; during a drag, as it was
    // when the drag began (the survey may lengthen the bar meanwhile).
    const show::BarModel bar = scrubbing_ ? dragBar_ : show_.Bar(paused_);
    const PictureArea area = window_->ShownArea();
    const PictureArea panel = TimelinePanel(bar, area);
    const bool onBar = event.y >= panel.y && event.y < panel.y + panel.height &&
                       event.x >= area.x && event.x < area.x + area.width;
    const std::int64_t at = TimelineRetraceAt(bar, area, event.x);
    SetHover(onBar || scrubbing_ ? at : -1);
    switch (event.kind) {
        case PointerEvent::Move:
            if (scrubbing_) scrubTo_ = at;
            break;
        case PointerEvent::Press:
            if (!onBar) break;
            scrubbing_ = true;
            dragBar_ = bar;
            scrubTo_ = at;
            break;
        case PointerEvent::Release:
            scrubbing_ = false;
            break;
        case PointerEvent::DoubleClick:
            if (onBar) break;  // two clicks on the bar are two seeks
            window_->ToggleFullscreen();
            machine::TraceEvent("fullscreen", window_->IsFullscreen() ? "1" : "0");
            break;
        case PointerEvent::WheelUp:
            if (paused_ && !onBar) ++stepsAhead_;
            break;
        case PointerEvent::WheelDown:
            if (paused_ && !onBar) StepBack();
            break;
        case PointerEvent::Leave:
            break;  // taken above
    }
}

void WindowSink::ScrubTowardsPointer() {
    // One seek at a time: the next goes to where the pointer is once the last one's frame is on
    // the screen, so that the frames follow the pointer as fast as they can be had.
    if (scrubTo_ < 0 || seekAskedNanos_ != 0) return;
    const std::int64_t target = scrubTo_;
    scrubTo_ = -1;
    if (target != shownRetrace_) SeekTo(target);
}

void WindowSink::HidePointerWhenStill(std::int64_t now) {
    if (!pointerShown_ || scrubbing_ || now < pointerUntil_) return;
    window_->ShowPointer(false);
    pointerShown_ = false;
    SetHover(-1);
    machine::TraceEvent("pointer", "0");
}

void WindowSink::Frame(std::int64_t retrace, const machine::SharedState& state) {
    TakeSnapshot(state, &snapshot_);
    // After a start, a seek or a single step the frame shows at once; else at its time.
    const bool immediate = stepsAhead_ > 0 || !anchored_;
    if (stepsAhead_ > 0) --stepsAhead_;
    if (!anchored_) {
        anchored_ = true;
        anchorRetrace_ = retrace;
        anchorNanos_ = MonotonicNanos();
    }
    if (hintUntil_ == 0) {
        // The first frame: the bar comes up with a hint of the keys for a while.
        hintUntil_ = MonotonicNanos() + kHintNanos;
        overlayUntil_ = std::max(overlayUntil_, hintUntil_);
        machine::TraceEvent("hint", "1");
    }
    bool shown = false;
    for (;;) {
        const std::int64_t now = MonotonicNanos();
        const std::int64_t due = anchorNanos_ + PacedNanos(retrace - anchorRetrace_, pace_);
        if (immediate || shown || paused_ || now >= due) {
            show::BarModel bar;
            const bool withBar = paused_ || now < overlayUntil_;
            if (withBar) {
                bar = show_.Bar(paused_);
                bar.hover = hover_;
                bar.pace = pace_ == 0 ? "" : PaceText(pace_);
                if (now < hintUntil_) bar.hint = StartHint();
            }
            const InfoPanel info{std::string(state.runningName,
                                             strnlen(state.runningName, sizeof state.runningName)),
                                 retrace};
            window_->Show(snapshot_, withBar ? &bar : nullptr, info_ ? &info : nullptr);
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
        if (paused_ && stepsAhead_ > 0) return;  // one retrace on; the next shows at once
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
        const std::string path = PathAsTyped(saved, shots_);
        std::fprintf(stderr, "ZORVEN: screenshot %s\n", path.c_str());
        window_->Say("saved " + path, kSaidNanos / 1'000'000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZORVEN: no screenshot: %s\n", e.what());
        window_->Say(std::string("no screenshot: ") + e.what(), kSaidNanos / 1'000'000);
    }
}

}  // namespace host
