// The table of step starts: this run's knowledge first, the survey's where this run has none.
#include "show/step_table.h"

#include <algorithm>

namespace show {

// One slot more than the planned steps, so that index `steps` holds the closing line: 3 steps give
// slots 0..3.
StepTable::StepTable(int steps)
    : steps_(steps),
      met_(static_cast<std::size_t>(steps) + 1, -1),
      surveyed_(static_cast<std::size_t>(steps) + 1, -1) {}

void StepTable::Met(int step, std::int64_t first) {
    if (step >= 0 && step <= steps_) met_[static_cast<std::size_t>(step)] = first;
}

// `step` itself keeps its start. The clamp to 0 keeps a `step` below -1 from indexing before the
// table; -1 clears every slot.
void StepTable::ForgetMetAfter(int step) {
    for (int j = std::max(step + 1, 0); j <= steps_; ++j) met_[static_cast<std::size_t>(j)] = -1;
}

void StepTable::Surveyed(int step, std::int64_t first) {
    if (step >= 0 && step <= steps_) surveyed_[static_cast<std::size_t>(step)] = first;
}

void StepTable::SurveyedLength(std::int64_t length) {
    surveyedLength_ = length;
}

// A start at retrace 0 counts as known, hence >= 0; a forgotten step falls back to the survey's
// value.
std::int64_t StepTable::First(int step) const {
    if (step < 0 || step > steps_) return -1;
    const auto k = static_cast<std::size_t>(step);
    return met_[k] >= 0 ? met_[k] : surveyed_[k];
}

}  // namespace show
