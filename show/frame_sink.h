// The door through which the show hands out what it plays: each step's start, each retrace
// handed over, the end. The window, the frame dumper, the video recorder and the survey's report
// are sinks.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "machine/state.h"

namespace show {

struct StepStart {
    int step = 0;            // 0..steps-1, or steps for the closing line
    int steps = 0;           // planned steps
    std::string name;        // its entry name, or "closing"
    std::int64_t first = 0;  // its first retrace
};

constexpr std::int64_t kNoFrames = std::numeric_limits<std::int64_t>::max();

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // The first retrace this sink needs, or kNoFrames for none at all.
    virtual std::int64_t FramesFrom() const { return kNoFrames; }
    // Someone watches who can press keys and move the timeline: the closing line waits for a key
    // for ever instead of answering itself after its hold.
    virtual bool Watched() const { return false; }
    virtual void StepStarted(const StepStart&) {}
    // A retrace handed over, the machine as it stands when it begins.
    virtual void Frame(std::int64_t retrace, const machine::SharedState& state) {
        (void)retrace, (void)state;
    }
    // Nothing was handed over for a while (see PartHost::Idle).
    virtual void Idle() {}
    virtual std::int64_t IdleNanos() const { return 20'000'000; }
    // The show reached its end at `length` retraces.
    virtual void Ended(std::int64_t length) { (void)length; }
    // The run is over (`interrupted`: stopped before its end): what the sink keeps is finished.
    // False with a reason when it could not be.
    virtual bool Finish(bool interrupted, std::string* error) {
        return (void)interrupted, (void)error, true;
    }
};

}  // namespace show
