// zorven-pack: assembles the show's container from the launcher, the data files and the parts.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"

namespace {

const char kUsage[] =
    "usage: zorven-pack --out FILE --launcher FILE [--data-dir DIR] [--part NAME=FILE]...\n"
    "\n"
    "Writes a container: the launcher as entry 0, then every data file of the show that DIR\n"
    "holds (in directory order), then the parts in the order given, then a playlist that\n"
    "runs those parts in that order. The output is rewritten only when its bytes change.\n";

// Replaces the contents of out with the whole file. If the file cannot be opened it returns false
// and leaves out as it was; an empty file counts as read.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "zorven-pack: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, launcher, dataDir;
    std::vector<std::pair<std::string, std::string>> parts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not see the
        // value as an option. With none left it throws a string, which the catch below turns into
        // the error exit.
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) throw std::string("option ") + name + " needs a value";
            return argv[++i];
        };
        try {
            if (arg == "--help" || arg == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (arg == "--out")
                out = value("--out");
            else if (arg == "--launcher")
                launcher = value("--launcher");
            else if (arg == "--data-dir")
                dataDir = value("--data-dir");
            else if (arg == "--part") {
                std::string spec = value("--part");
                // Splits at the first '=', so a path may hold more of them: "A.EXE=out/x=1.exe"
                // gives the name A.EXE and the path out/x=1.exe.
                auto eq = spec.find('=');
                if (eq == std::string::npos)
                    return Fail("--part wants NAME=FILE, got '" + spec + "'");
                parts.emplace_back(spec.substr(0, eq), spec.substr(eq + 1));
            } else {
                std::fputs(kUsage, stderr);
                return Fail("unknown argument '" + arg + "'");
            }
        } catch (const std::string& message) {
            return Fail(message);
        }
    }
    if (out.empty() || launcher.empty()) {
        std::fputs(kUsage, stderr);
        return Fail("--out and --launcher are required");
    }

    std::vector<container::NamedEntry> entries;
    // The launcher has to go in first. A 0 in the playlist marks its end, so the entry at index 0
    // can never be a step.
    entries.push_back({std::string(container::kLauncherEntry), {}});
    if (!ReadFile(launcher, entries.back().bytes)) return Fail("cannot read launcher " + launcher);

    int missing = 0;
    for (std::string_view name : container::kDataEntries) {
        std::filesystem::path path = std::filesystem::path(dataDir) / name;
        container::NamedEntry e{std::string(name), {}};
        // A missing data file is counted, not fatal, and the entries after it move down by one.
        // The test for an empty dataDir keeps the names from being looked up in the current
        // directory.
        if (dataDir.empty() || !ReadFile(path.string(), e.bytes)) {
            ++missing;
            continue;
        }
        entries.push_back(std::move(e));
    }

    std::vector<std::uint8_t> playlist;
    for (const auto& [name, path] : parts) {
        container::NamedEntry e{container::UpperCase(name), {}};
        if (!ReadFile(path, e.bytes)) return Fail("cannot read part " + path);
        // Taken before the push, the size is the index this part is about to get. With the
        // launcher and three data files in place, two parts give the playlist 4, 5, 0.
        playlist.push_back(static_cast<std::uint8_t>(entries.size()));
        entries.push_back(std::move(e));
    }
    // The + 1 is the playlist entry, not yet added: 254 entries pass here, 255 do not. An index
    // cut short by the cast above therefore never reaches a written container.
    if (entries.size() + 1 > 255) return Fail("a playlist byte cannot name more than 255 entries");
    playlist.push_back(0);
    entries.push_back({std::string(container::kPlaylistEntry), playlist});

    std::string why;
    auto bytes = container::Assemble(entries, &why);
    if (!bytes) return Fail(why);

    std::vector<std::uint8_t> old;
    // Leaves an identical output untouched, with its modification time, so that builds which
    // compare times do not redo what depends on it.
    if (ReadFile(out, old) && old == *bytes) return 0;
    // The new container is written beside the old one and renamed over it at the end, so a failed
    // write leaves the old output in place.
    std::string temp = out + ".tmp";
    {
        // The enclosing block ends the stream's life, which flushes and closes the file before it
        // is renamed.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes->data()),
                static_cast<std::streamsize>(bytes->size()));
        if (!f) return Fail("cannot write " + temp);
    }
    // Set before the rename, so the container has its execute bits from the moment it appears
    // under its final name.
    std::filesystem::permissions(
        temp, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    std::filesystem::rename(temp, out);
    std::printf(
        "zorven-pack: %s: %zu entries (%zu parts%s), %zu bytes\n", out.c_str(), entries.size(),
        parts.size(),
        missing ? (", " + std::to_string(missing) + " data files not yet generated").c_str() : "",
        bytes->size());
    return 0;
}
