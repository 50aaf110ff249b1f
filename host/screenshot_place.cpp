// Finding the pictures folder and writing a path the way a person types it.
#include "host/screenshot_place.h"

#include <fstream>

namespace host {

namespace {

// A folder without its trailing separator: "/a/b/" and "/a/b" name the same folder.
std::filesystem::path Folder(const std::filesystem::path& path) {
    // Normalising keeps a trailing separator as an empty last element, which InsideFolder would
    // fail to match against a real name. The root has no filename either, but is left as it is.
    std::filesystem::path folder = path.lexically_normal();
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

// "$HOME/Pictures" or "/data/pictures" from a user-dirs.dirs value (quotes already removed).
std::optional<std::filesystem::path> ExpandFolder(const std::string& value,
                                                  const std::string& home) {
    std::filesystem::path folder;
    // The slash is part of the test, so "$HOMEWORK/x" does not pass for a path under the home
    // folder and is refused below.
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
        if (home.empty()) return std::nullopt;
        // The offset is 5 for a bare "$HOME" and 6 for "$HOME/Pictures": the slash must go too,
        // because joining a path that starts with one would discard `home`.
        folder = Folder(std::filesystem::path(home) / value.substr(5 + (value.size() > 5)));
    } else if (!value.empty() && value[0] == '/') {
        folder = Folder(value);
    } else {
        return std::nullopt;
    }
    if (!home.empty() && folder == Folder(home)) return std::nullopt;  // switched off
    return folder;
}

// The value of KEY="..." in a user-dirs.dirs file, without its quotes.
std::optional<std::string> ReadUserDir(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // Matching the "=" along with the key keeps a longer key with the same beginning from
        // being taken.
        if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
        std::string value = line.substr(start + key.size() + 1);
        // Blanks and the carriage return of a CRLF file go first, so that the closing quote is the
        // last character when the pair is tested.
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = value;  // the last line for a key counts, as when the shell reads the file
    }
    // A file that cannot be opened gives no value, like one without the key. KEY="" gives an empty
    // string instead, which PicturesFolder treats as an answer.
    return found;
}

// Compares whole path elements, so "/a/bc" is not inside "/a/b", while a folder is inside itself.
// An empty folder would hold every path, so callers test for that first.
bool InsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// Quoted for a POSIX shell when any character would be split, expanded or globbed.
std::string ShellWord(const std::string& text) {
    const std::string plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/+-,:=@%";
    if (!text.empty() && text.find_first_not_of(plain) == std::string::npos) return text;
    std::string quoted = "'";
    // Nothing can be escaped between single quotes, so a quote closes the string, adds \' and
    // opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::optional<std::filesystem::path> PicturesFolder(const EnvironmentLookup& environment) {
    const char* homeValue = environment("HOME");
    const std::string home = homeValue ? homeValue : "";
    std::filesystem::path config;
    if (const char* c = environment("XDG_CONFIG_HOME"); c && c[0] == '/')
        config = c;
    else if (!home.empty())
        config = std::filesystem::path(home) / ".config";
    if (!config.empty()) {
        // A key found in the file settles the matter: if ExpandFolder refuses its value, the
        // environment variable is not tried.
        if (auto value = ReadUserDir(config / "user-dirs.dirs", "XDG_PICTURES_DIR"))
            return ExpandFolder(*value, home);
    }
    if (const char* value = environment("XDG_PICTURES_DIR"); value && value[0] != '\0')
        return ExpandFolder(value, home);
    return std::nullopt;
}

ScreenshotPlace FindScreenshotPlace(const std::filesystem::path& startedIn,
                                    const EnvironmentLookup& environment) {
    ScreenshotPlace place;
    place.startedIn = startedIn;
    if (const char* home = environment("HOME")) place.home = home;
    const auto pictures = PicturesFolder(environment);
    place.folder = pictures ? *pictures / "Zorven" : startedIn;
    return place;
}

std::string PathAsTyped(const std::filesystem::path& path, const ScreenshotPlace& place) {
    const std::filesystem::path whole = path.lexically_normal();
    const std::filesystem::path started = Folder(place.startedIn);
    if (!place.startedIn.empty() && InsideFolder(whole, started))
        return ShellWord(whole.lexically_relative(started).string());
    const std::filesystem::path home = Folder(place.home);
    // With "/" as home every absolute path would turn into ~/..., so it is left out. The "~/"
    // stays outside the quotes, since a shell does not expand a quoted tilde: ~/'My
    // Pictures/a.png'.
    if (!place.home.empty() && home != "/" && InsideFolder(whole, home))
        return "~/" + ShellWord(whole.lexically_relative(home).string());
    return ShellWord(whole.string());
}

}  // namespace host
