// The door through which the show runs its parts: a part image started from its entry's bytes,
// waited for while its frames are served, ended. On Linux a child process started from memory;
// elsewhere whatever runs a part image there.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace show {

// How a part's run ended.
struct PartEnd {
    enum Kind {
        Exited,       // `code` is its exit code
        Signalled,    // ended by signal `code`, `why` names it
        Crashed,      // stopped on a fault of its own program (no signal), `why` names it
        Hung,         // made no machine call for the time limit; still running until End()
        Interrupted,  // the show asked for it to be ended; still running until End()
    } kind = Exited;
    int code = 0;
    std::string why;
};

// What the runner serves while a part runs.
class PartHost {
  public:
    virtual ~PartHost() = default;
    // Retrace `retrace` was handed over; the part waits until this returns.
    virtual void Frame(std::int64_t retrace) = 0;
    // Whether the show wants the part ended now (a seek back, quit, a stop, the end of a
    // duration).
    virtual bool Interrupted() = 0;
    // Nothing came from the part: the backend's turn (a window's events).
    virtual void Idle() = 0;
    // How long the runner may wait for the part before calling Idle() again.
    virtual std::int64_t IdleNanos() const = 0;
};

class PartRunner {
  public:
    virtual ~PartRunner() = default;
    // Why `image` is not a part image this runner can start, or empty when it is.
    virtual std::string Refuse(std::span<const std::uint8_t> image) const = 0;
    // Starts the part under its entry name; empty, or why it could not be started.
    virtual std::string Start(std::span<const std::uint8_t> image, const std::string& name) = 0;
    // Waits for the started part, serving `host`.
    virtual PartEnd Wait(PartHost& host) = 0;
    // Ends the part (Hung, Interrupted) and says how it ended.
    virtual PartEnd End() = 0;
    // A stop asked from outside the show (a signal's number), or 0.
    virtual int StopAsked() const { return 0; }

    // Checkpoints: a runner that can keep stopped copies of the running part every so many
    // retraces resumes one of them in place of starting the part again; one given a survey's
    // (a run of the same show made before) also resumes those, in any step. A runner that cannot
    // keeps none.
    struct Checkpoint {
        int index = -1;  // -1: none
        std::int64_t nextRetrace = 0;
        std::int64_t virtualNanos = 0;
        int step = -1;          // the step it was made in
        bool surveyed = false;  // the survey's, not the running part's
    };
    // Checkpoints of the parts started from now on, every `retraces` retraces (0: none).
    virtual void KeepCheckpoints(std::int64_t retraces) { (void)retraces; }
    // The latest checkpoint whose next retrace is at most `retrace`: one of the part last
    // started, or one of the survey's whose clock is below `surveyedBefore` (where this run is
    // still the survey's).
    virtual Checkpoint CheckpointAtOrBefore(std::int64_t retrace, std::int64_t surveyedBefore) {
        (void)retrace;
        (void)surveyedBefore;
        return {};
    }
    // This run is the survey's while the clock is below `nanos`: there a running part need not
    // copy itself, the survey's checkpoints stand for it.
    virtual void SurveyedUpTo(std::int64_t nanos) { (void)nanos; }
    // Runs the part on from `checkpoint` (the machine put back as it was then); empty, or why
    // it could not.
    virtual std::string Resume(const Checkpoint& checkpoint) {
        (void)checkpoint;
        return "no checkpoints";
    }
    // Ends the checkpoints of the running part made after `retrace` (the show after it is no
    // longer what they hold), or all of them.
    virtual void DropCheckpointsAfter(std::int64_t retrace) { (void)retrace; }
    virtual void DropCheckpoints() {}
};

}  // namespace show
