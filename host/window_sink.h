// The window as a backend of the show: each frame shown at its moment of wall time, the
// person's keys turned into the show's timeline moves and typed keys, the bar, screenshots.
//
// The machine always runs in virtual time. The window holds each retrace it is handed until its
// moment has come (70 retraces a second from where the window started), so the clock never waits
// for the display and a pause or a seek is only a matter of when frames are taken.
#pragma once

#include <cstdint>
#include <memory>

#include "host/display.h"
#include "host/screenshot_place.h"
#include "host/window.h"
#include "show/frame_sink.h"
#include "show/show.h"

namespace host {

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
    void SaveScreenshot();
    void Seek(show::SeekKey key);
    void TracePause(std::int64_t retrace);

    show::Show& show_;
    const machine::SharedState& state_;
    std::unique_ptr<Window> window_;
    ScreenshotPlace shots_;
    DisplaySnapshot snapshot_;
    // The clock of the pictures: retrace `anchorRetrace_` is due at `anchorNanos_` of wall time.
    bool anchored_ = false;
    std::int64_t anchorRetrace_ = 0, anchorNanos_ = 0;
    bool paused_ = false;
    bool stepOnce_ = false;
    std::int64_t overlayUntil_ = 0;  // wall time until which the timeline bar stays up
    std::int64_t shownRetrace_ = -1;
    std::int64_t heldOnScreen_ = -1;   // the retrace a pause holds on screen, -1 while playing
    std::int64_t seekAskedNanos_ = 0;  // wall time of the seek key not yet answered on screen
    std::int64_t lastPoll_ = 0;
};

}  // namespace host
