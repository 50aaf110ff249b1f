// The timeline bar's model: the show's steps along its length, where it stands, whether paused.
// Backends draw it (the window's bar); frame dumps and videos never show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "show/step_table.h"

namespace show {

struct BarSegment {
    std::string name;
    std::int64_t first = 0, end = 0;  // retraces [first, end) of the show
    bool operator==(const BarSegment&) const = default;
};

struct BarModel {
    std::vector<BarSegment> parts;
    std::int64_t length = 0;    // retraces in the whole show
    std::int64_t position = 0;  // the retrace on screen
    bool paused = false;
    std::int64_t hover = -1;  // the retrace under the pointer, named on the bar; -1: none
    std::string hint = {};    // a line of help over the strip while playing (at start)
    std::string pace = {};    // the pace of play when it is not the show's own ("1/2x")
    bool operator==(const BarModel&) const = default;
};

// The bar at retrace `position`: each step whose start is known runs to the next known start
// (or the show's end); `names` are the planned steps' names, the closing line is "closing". The
// length is the survey's when it is known (the closing line's key wait may go on past it), else
// as far as the show has come: one past `reached` (the furthest retrace handed over) or the
// position, so that a seek back does not shorten the bar.
BarModel MakeBar(const StepTable& table, const std::vector<std::string>& names,
                 std::int64_t position, bool paused, std::int64_t reached = -1);

}  // namespace show
