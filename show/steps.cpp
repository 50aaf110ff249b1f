// Reading the steps of the show out of the container.
#include "show/steps.h"

#include <cctype>

namespace show {

bool SameEntryName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<Step> PlannedSteps(const container::Container& c,
                               const std::vector<std::string>& only) {
    std::vector<Step> steps;
    if (!only.empty()) {
        for (const auto& name : only) steps.push_back({c.Find(name), name});
        return steps;
    }
    // The cursor from the offset field of the last record, the part's offset from record b
    // counted from the end of the file: the container's own reading of its playlist.
    for (std::uint8_t b : c.Playlist()) {
        std::string name = b < c.Count() ? c.Directory()[b].name : "entry " + std::to_string(b);
        steps.push_back({b, name});
    }
    return steps;
}

}  // namespace show
