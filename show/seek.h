// The seek rules of the timeline: where each seek key takes the show from a retrace.
#pragma once

#include <cstdint>

#include "show/step_table.h"

namespace show {

enum class SeekKey {
    ToBeginning,    // the show's first retrace
    Back,           // 5 s back
    Forward,        // 5 s forward
    PartBack,       // the start of this step, or of the one before within its first second
    PartForward,    // the start of the next step
    RetraceBack,    // one retrace back
    MinuteBack,     // 1 min back
    MinuteForward,  // 1 min forward
};

// A seek moves this many retraces (5 s of the show).
constexpr std::int64_t kSeekStepRetraces = 5 * 70;
// The long seek moves this many retraces (1 min of the show).
constexpr std::int64_t kLongSeekRetraces = 60 * 70;
// Within this many retraces (1 s) of a step's start, a step back goes to the step before.
constexpr std::int64_t kPartBackGraceRetraces = 70;

struct SeekTarget {
    enum Kind {
        None,      // nowhere to go (the closing line has no next step)
        Retrace,   // to `retrace`
        NextStep,  // to the next step's first retrace, not known yet: found when the show gets
                   // there
    } kind = None;
    std::int64_t retrace = 0;
    bool operator==(const SeekTarget&) const = default;
};

// Where `key` takes the show from retrace `from` in step `step` (the closing line is step
// table.Steps()). A target lies in 0..length-1 when the length is known, else at least 0.
SeekTarget ResolveSeek(SeekKey key, std::int64_t from, int step, const StepTable& table);
// A seek to `retrace` itself (a place on the bar), kept within the show as above.
SeekTarget SeekToRetrace(std::int64_t retrace, const StepTable& table);

}  // namespace show
