// The steps of a show: the playlist as the container reads it, or the entries asked for by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "container/container.h"

namespace show {

// One step to play.
struct Step {
    int index;         // directory index, or -1 for a name not in the directory
    std::string name;  // for messages
};

// The playlist, read as the launcher always did, or the entries named in `only`.
std::vector<Step> PlannedSteps(const container::Container& c, const std::vector<std::string>& only);

// Entry names match without regard to letter case, as on DOS.
bool SameEntryName(std::string_view a, std::string_view b);

}  // namespace show
