// The show core: the steps of the playlist one after another, each part run through a part
// runner on the shared machine, then the closing line and its key wait; every retrace wanted
// handed to a frame sink; and, because the show is the same on every run, the way back to any
// retrace of it. For a watcher the machine is kept as it stood at each step's start, so a seek
// back starts that step again and computes up to the retrace wanted without handing anything over.
//
// Backends (a window, the captures, a survey, a web page) are frame sinks; what a person asks
// of the show (seeks, keys, quit) comes back through the calls under "asked by a backend".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/container.h"
#include "machine/host_side.h"
#include "show/bar.h"
#include "show/frame_sink.h"
#include "show/key_log.h"
#include "show/part_runner.h"
#include "show/seek.h"
#include "show/settings.h"
#include "show/step_table.h"
#include "show/steps.h"

namespace show {

// The program the trace names as running now (a part's entry name, or the launcher's).
void SetRunningName(machine::SharedState& s, std::string_view name);

struct ShowOutcome {
    enum Kind { Ended, Quit, Stopped, PastTheEnd } kind = Ended;
    int signal = 0;           // Stopped: the signal that came (0: a backend failed and said so)
    std::int64_t length = 0;  // retraces the show ran, when it ran to its end
};

// At most this many machines are kept for seeks back (about 18 MB).
constexpr std::size_t kMaxKeptMachines = 256;
// For a watcher the running part also leaves a checkpoint of itself every second of show time,
// where the runner can keep them: a seek inside the part resumes the latest one at or before its
// target instead of starting the part again.
constexpr std::int64_t kCheckpointRetraces = 70;

class Show : private PartHost {
  public:
    // The machine `state` is the one this process is attached to (machine::State()).
    Show(const container::Container& c, const Settings& settings, machine::SharedState& state,
         PartRunner& runner);
    ~Show() override;

    const std::vector<Step>& PlannedSteps() const { return steps_; }
    // The survey that tells the steps ahead of this run.
    void SetSurvey(std::unique_ptr<Survey> survey) { survey_ = std::move(survey); }

    // Plays the show to its end (or until asked to stop), handing frames to `sink`.
    ShowOutcome Play(FrameSink& sink);

    // --- Asked by a backend ----------------------------------------------------------------------

    // Moves the timeline as `key` says, from the retrace handed over last or, while an earlier
    // seek has not reached its target yet, from that target. False when it goes nowhere
    // (nothing handed over yet, or no next step after the closing line).
    bool Seek(SeekKey key);
    // Moves the timeline to `retrace` itself (a click or a drag on the bar); false as above.
    bool SeekTo(std::int64_t retrace);
    // A key typed into the show: it goes into the key buffer as the next retrace is handed over,
    // and is kept with that retrace.
    void Type(std::uint16_t code);
    void Quit();
    // Ends the show early; signal 0 when a backend failed (and said why).
    void Stop(int signal);
    // Whether a backend holding retrace `retrace` should let go of it: the show is asked to stop
    // or seek back, or a seek forward goes past it.
    bool LetGo(std::int64_t retrace);

    // --- Read by a backend -----------------------------------------------------------------------

    const StepTable& Steps() const { return table_; }
    BarModel Bar(bool paused);
    // The retrace handed over last, -1 before the first.
    std::int64_t Position() const { return position_; }
    // The first retrace wanted (after a start or a seek) and the first not played (--duration),
    // kNoFrames when there is none.
    std::int64_t WantedFrom() const { return wantedFrom_; }
    std::int64_t EndRetrace() const { return endRetrace_; }
    const KeyLog& Keys() const { return keys_; }
    // How many machines are kept for seeks back (none without a watcher).
    std::size_t KeptMachines() const { return keptCount_; }

  private:
    struct Request {
        enum Kind { None, Quit, SeekBack, Stop, End } kind = None;
        std::int64_t retrace = 0;  // SeekBack: the retrace to hand over next
        int signal = 0;            // Stop: the signal that came
    };
    enum class StepEnd { Next, Interrupted };

    bool SeekToTarget(const SeekTarget& target);
    StepEnd RunStep(std::size_t k);
    bool CloseShow(std::int64_t first);
    std::int64_t KeepMachine(std::size_t k);
    const machine::MachineSnapshot* KeptAtOrBefore(std::int64_t target, std::size_t current) const;
    std::size_t Rewind(std::int64_t target, std::size_t current);
    void StepStarted(int k, std::int64_t first);
    void WantFramesFrom(std::int64_t first);
    void SetCapture(bool frames, std::int64_t from);
    void DeliverTypedKeys(std::int64_t retrace);

    // PartHost: what the runner serves while a part runs.
    void Frame(std::int64_t retrace) override;
    bool Interrupted() override;
    void Idle() override {
        if (survey_) survey_->Poll();
        sink_->Idle();
    }
    std::int64_t IdleNanos() const override { return sink_->IdleNanos(); }

    const container::Container& container_;
    const Settings settings_;
    machine::SharedState& state_;
    PartRunner& runner_;
    FrameSink* sink_ = nullptr;
    std::vector<Step> steps_;
    std::vector<std::string> names_;
    StepTable table_;
    std::unique_ptr<Survey> survey_;
    KeyLog keys_;
    std::vector<std::uint16_t>
        typed_;  // typed while the part computed: they go in at the next frame
    // The machine at the start of steps and of the closing line, where a seek back can use it
    // (see KeepMachine; its clock's next retrace is the step's first).
    std::vector<std::unique_ptr<machine::MachineSnapshot>> kept_;
    std::size_t keptCount_ = 0;
    std::size_t keepEvery_ = 1;
    PartRunner::Checkpoint resume_;  // where the next run of the step resumes (see Rewind)
    bool entered_ = false;           // ... and that step is entered there, not at its start
    std::int64_t resumeTarget_ = 0;  // the seek's target it was chosen for

    Request request_;
    int step_ = 0;
    bool closingSaid_ = false;
    std::int64_t framesSeen_ = 0;
    std::int64_t position_ = -1;
    std::int64_t reached_ = -1;  // the furthest retrace handed over (a seek back keeps it)
    std::int64_t wantedFrom_ = 0;
    std::int64_t endRetrace_ = kNoFrames;  // --duration: the first retrace not played
    bool captureFrames_ = false;           // what the machine is to hand over (see SetCapture)
    std::int64_t captureFrom_ = kNoFrames;
    bool startAtEntry_ = false;    // --start NAME: frames begin with that part
    bool seekToNextStep_ = false;  // a seek forward to a step whose start is not known yet
    bool seeking_ = false;         // a seek has not reached its target yet
    std::int64_t seekTarget_ = 0;
};

}  // namespace show
