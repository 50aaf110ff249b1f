// The window as a backend of the show: each frame shown at its moment of wall time, the
// person's keys turned into the show's timeline moves and typed keys, the bar, screenshots.
//
// The machine always runs in virtual time. The window holds each retrace it is handed until its
// moment has come (70 retraces a second from where the window started), so the clock never waits
// for the display and a pause or a seek is only a matter of when frames are taken.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/display.h"
#include "host/screenshot_place.h"
#include "host/window.h"
#include "show/frame_sink.h"
#include "show/show.h"

namespace host {

// The pace of play, a power of two: 0 is the show's own (70 retraces a second), -1 half of it,
// 1 twice; from kSlowestPace (1/8x) to kFastestPace (4x). The frames are the same at any pace,
// only the wall time between them changes.
constexpr int kSlowestPace = -3, kFastestPace = 2;
constexpr int SlowerPace(int pace) {
    return pace > kSlowestPace ? pace - 1 : pace;
}
constexpr int FasterPace(int pace) {
    return pace < kFastestPace ? pace + 1 : pace;
}
// "1/8x" .. "1x" .. "4x".
std::string PaceText(int pace);
// The wall time `retraces` retraces last at `pace`, in nanoseconds.
std::int64_t PacedNanos(std::int64_t retraces, int pace);

class WindowSink : public show::FrameSink {
  public:
    // F12 saves screenshots into `shots.folder`.
    WindowSink(show::Show& show, const machine::SharedState& state, std::unique_ptr<Window> window,
               ScreenshotPlace shots);

    std::int64_t FramesFrom() const override { return 0; }
    bool Watched() const override { return true; }
    void Frame(std::int64_t retrace, const machine::SharedState& state) override;
    void Idle() override;
    std::int64_t IdleNanos() const override { return 5'000'000; }

  private:
    void HandleEvents();
    // The retrace the bar names under the pointer (-1: none), traced as it changes.
    void SetHover(std::int64_t hover);
    void HandlePointer(const PointerEvent& event, std::int64_t now);
    void ScrubTowardsPointer();
    void HidePointerWhenStill(std::int64_t now);
    void SaveScreenshot();
    void Seek(show::SeekKey key);
    void SeekTo(std::int64_t retrace);
    void StepBack();
    void TracePause(std::int64_t retrace);
    void SetPace(int pace);

    show::Show& show_;
    const machine::SharedState& state_;
    std::unique_ptr<Window> window_;
    ScreenshotPlace shots_;
    DisplaySnapshot snapshot_;
    // The clock of the pictures: retrace `anchorRetrace_` is due at `anchorNanos_` of wall time.
    bool anchored_ = false;
    std::int64_t anchorRetrace_ = 0, anchorNanos_ = 0;
    bool paused_ = false;
    int pace_ = 0;        // see PacedNanos
    bool info_ = false;   // the information panel is over the picture
    int stepsAhead_ = 0;  // single steps forward asked while paused, not yet shown
    std::int64_t overlayUntil_ = 0;
    std::int64_t hintUntil_ = 0;  // wall time until which the bar shows the hint of the keys  //
                                  // wall time until which the timeline bar stays up
    std::int64_t shownRetrace_ = -1;
    std::int64_t heldOnScreen_ = -1;   // the retrace a pause holds on screen, -1 while playing
    std::int64_t seekAskedNanos_ = 0;  // wall time of the seek key not yet answered on screen
    std::int64_t lastPoll_ = 0;
    // The mouse: the pointer (and the bar with it) shows until `pointerUntil_` of wall time
    // after it last moved; while the left button holds the bar, the frames follow the pointer.
    bool pointerShown_ = true;
    std::int64_t pointerUntil_ = 0;
    bool scrubbing_ = false;
    show::BarModel dragBar_;     // the bar as it was when the drag began
    std::int64_t scrubTo_ = -1;  // the retrace the pointer asks for, not sought yet
    std::int64_t hover_ = -1;    // the retrace under the pointer on the bar, -1: not over it
};

}  // namespace host
