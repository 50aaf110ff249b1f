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

// The progress line of a long capture, on a terminal only: step, percent, frames, speed, time
// left, a few times a second on one line of its own.
class ProgressLine {
  public:
    void StepStarted(const show::StepStart& step);
    // A frame is about to be captured (the first one starts the clock of the capture's speed).
    void FrameComing();
    // Retrace `retrace` was captured.
    void Update(show::Show& show, std::int64_t retrace);
    // Ends the line so that what comes next starts on a line of its own.
    void Break();
    // When the capture's first frame was taken (0 before), for its speed.
    std::int64_t StartNanos() const { return startNanos_; }

  private:
    int step_ = 0, steps_ = 0;
    std::string partName_;
    std::int64_t startNanos_ = 0;
    std::int64_t lastNanos_ = 0;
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
