// Where F12 keeps its screenshots (the user's pictures folder) and how their paths are shown.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace host {

// Reads one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The user's pictures folder: XDG_PICTURES_DIR of user-dirs.dirs (in $XDG_CONFIG_HOME, else
// ~/.config), else the variable XDG_PICTURES_DIR itself; a folder that is the home folder itself
// means "not set" (the desktop's convention for a folder switched off). Only absolute paths and
// paths under $HOME are taken.
std::optional<std::filesystem::path> PicturesFolder(const EnvironmentLookup& environment);

// Where screenshots go: Zorven/ in the pictures folder, or the folder the show was started from
// where no pictures folder is set. Never the folder that holds the show.
struct ScreenshotPlace {
    std::filesystem::path folder;     // where the files go
    std::filesystem::path startedIn;  // the user's current folder when the show started
    std::string home;                 // $HOME, for paths shown as ~/...
};
ScreenshotPlace FindScreenshotPlace(const std::filesystem::path& startedIn,
                                    const EnvironmentLookup& environment);

// A path as the person would type it in a shell started where the show was: relative to that
// folder when it lies inside it, ~/... inside the home folder, else absolute; quoted where a
// shell would split or expand it.
std::string PathAsTyped(const std::filesystem::path& path, const ScreenshotPlace& place);

}  // namespace host
