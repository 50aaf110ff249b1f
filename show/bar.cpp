// Laying out the bar's segments from the step table.
#include "show/bar.h"

#include <algorithm>

namespace show {

BarModel MakeBar(const StepTable& table, const std::vector<std::string>& names,
                 std::int64_t position, bool paused, std::int64_t reached) {
    BarModel bar;
    // A known length holds while the closing line waits past it for a key (the marker stays at
    // the end); unknown, the bar reaches as far as the show has come.
    bar.length = table.Length() > 0 ? table.Length() : std::max(position, reached) + 1;
    bar.position = position;
    bar.paused = paused;
    const int steps = table.Steps();
    for (int i = 0; i <= steps; ++i) {
        const std::int64_t first = table.First(i);
        if (first < 0) continue;
        std::int64_t end = -1;
        for (int j = i + 1; j <= steps && end < 0; ++j) end = table.First(j);
        if (end < 0) end = bar.length;
        const auto k = static_cast<std::size_t>(i);
        if (end > first) bar.parts.push_back({k < names.size() ? names[k] : "closing", first, end});
    }
    return bar;
}

}  // namespace show
