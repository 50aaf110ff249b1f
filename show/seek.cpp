// The seek rules.
#include "show/seek.h"

#include <algorithm>

namespace show {

namespace {

// An unknown length (0 or less) leaves the target without an upper limit. The lower limit comes
// last, so 100 - 350 = -250 gives retrace 0.
SeekTarget To(std::int64_t target, const StepTable& table) {
    if (const std::int64_t length = table.Length(); length > 0)
        target = std::min(target, length - 1);
    return {SeekTarget::Retrace, std::max<std::int64_t>(target, 0)};
}

}  // namespace

// During an unfinished seek, Show passes that seek's target as `from` but the running step as
// `step`. Repeated keys therefore add up: two Forward presses at 1000 ask for 1700.
SeekTarget ResolveSeek(SeekKey key, std::int64_t from, int step, const StepTable& table) {
    switch (key) {
        case SeekKey::ToBeginning:
            return To(0, table);
        case SeekKey::Back:
            return To(from - kSeekStepRetraces, table);
        case SeekKey::Forward:
            return To(from + kSeekStepRetraces, table);
        case SeekKey::RetraceBack:
            return To(from - 1, table);
        case SeekKey::MinuteBack:
            return To(from - kLongSeekRetraces, table);
        case SeekKey::MinuteForward:
            return To(from + kLongSeekRetraces, table);
        case SeekKey::PartBack: {
            std::int64_t first = table.First(step);
            // With first = 700, 769 goes to the step before and 770 to 700. A `from` before this
            // step gives a negative difference, which also picks the step before.
            if (first < 0 || from - first < kPartBackGraceRetraces)
                first = step > 0 ? table.First(step - 1) : 0;
            return To(std::max<std::int64_t>(first, 0), table);
        }
        case SeekKey::PartForward:
            if (step >= table.Steps()) return {};  // the closing line is the last step
            if (const std::int64_t next = table.First(step + 1); next >= 0) return To(next, table);
            // Show hands over no frames until StepStarted supplies the real retrace.
            return {SeekTarget::NextStep, 0};
    }
    return {};
}

SeekTarget SeekToRetrace(std::int64_t retrace, const StepTable& table) {
    return To(retrace, table);
}

}  // namespace show
