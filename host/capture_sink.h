// The captures as a backend of the show: every retrace wanted dumped as a PNG and/or encoded
// into a video, with a progress line on a terminal and a summary at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/display.h"
#include "host/frame_dump.h"
#include "host/recorder.h"
#include "show/frame_sink.h"
#include "show/show.h"

namespace host {

// Where a capture stands: step `step` (0-based) of `steps` named `name`, retrace `retrace` of the
// frames [first, last) asked for (last -1 while not known), `speed` times real time.
struct ProgressFigures {
    int step = 0, steps = 0;
    std::string name;
    std::int64_t first = 0, last = -1, retrace = 0;
    double speed = 0;
};

// The progress line's text: step, percent, frames, speed, time left, cut to `columns` - 1
// characters so that it never wraps on a terminal of that width.
std::string ProgressText(const ProgressFigures& figures, int columns);

// The progress line of a long capture, on a terminal only, a few times a second on one line of
// its own.
class ProgressLine {
  public:
    void StepStarted(const show::StepStart& step);
    // A frame is about to be captured (the first one starts the clock of the capture's speed).
    void FrameComing();
    // Retrace `retrace` of the frames [first, last) asked for was captured; `force` writes the
    // line whatever the time since the last one.
    void Update(std::int64_t retrace, std::int64_t first, std::int64_t last, bool force = false);
    // Writes the line a last time, for the last frame captured, and ends it.
    void Finish(std::int64_t first, std::int64_t last);
    // Ends the line so that what comes next starts on a line of its own.
    void Break();
    // When the capture's first frame was taken (0 before), for its speed.
    std::int64_t StartNanos() const { return startNanos_; }

  private:
    int step_ = 0, steps_ = 0;
    std::string partName_;
    std::int64_t startNanos_ = 0;
    std::int64_t lastNanos_ = 0;
    std::int64_t lastRetrace_ = -1;
    bool shown_ = false;
};

class CaptureSink : public show::FrameSink {
  public:
    // Opens what is asked for (either may be null); std::runtime_error with a reason.
    CaptureSink(show::Show& show, std::unique_ptr<FrameDumper> dumper,
                std::unique_ptr<Recorder> recorder, std::string recordPath);

    std::int64_t FramesFrom() const override;
    void StepStarted(const show::StepStart& step) override { progress_.StepStarted(step); }
    void Frame(std::int64_t retrace, const machine::SharedState& state) override;

    // Finishes the video file and prints the summary.
    bool Finish(bool interrupted, std::string* error) override;

  private:
    // The frames asked for: [first, last), last -1 while the show's length is not known.
    std::int64_t FirstAsked() const;
    std::int64_t LastAsked() const;

    show::Show& show_;
    std::unique_ptr<FrameDumper> dumper_;
    std::unique_ptr<Recorder> recorder_;
    std::string recordPath_;
    DisplaySnapshot snapshot_;
    ProgressLine progress_;
    std::int64_t openedNanos_;
    bool recorderFailed_ = false;  // the recorder's failure stopped the show (and was said)
};

}  // namespace host
