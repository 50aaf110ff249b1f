// zorven-fuzz-seeds: the fuzz targets' seed corpora, made from a built container's entries.
//
// usage: zorven-fuzz-seeds CONTAINER DIR
// Writes DIR/<target>/<entry name> for every entry a target reads (the pictures, objects, camera
// path, font, key frames, text and part images, each whole), and for the directory's targets
// small containers with the same directory: every entry cut short, the playlist whole.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container/container.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCutEntry = 48;  // bytes kept of each entry in the small containers

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The target that reads an entry of this name, or "" for none.
std::string TargetOf(const std::string& name, std::size_t index, std::size_t count) {
    if (index == 0 || index + 1 == count) return "";  // the launcher, the playlist
    if (EndsWith(name, ".PCX")) return "pcx";
    if (EndsWith(name, ".P3D")) return "p3d";
    if (EndsWith(name, ".MOV")) return "camera_path";
    if (EndsWith(name, ".FNT")) return "font";
    if (name.rfind("TEST.0", 0) == 0) return "keyframes";
    if (EndsWith(name, ".TXT")) return "scroller";
    if (EndsWith(name, ".EXE")) return "part_image";
    return "";
}

bool Write(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: zorven-fuzz-seeds CONTAINER DIR\n", stderr);
        return 1;
    }
    std::string why;
    auto c = container::Container::FromFile(argv[1], &why);
    if (!c) {
        std::fprintf(stderr, "zorven-fuzz-seeds: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const fs::path dir = argv[2];
    bool ok = true;
    std::vector<container::NamedEntry> cut, textOnly;
    for (std::size_t i = 0; i < c->Count(); ++i) {
        const std::string& name = c->Directory()[i].name;
        const auto bytes = c->EntryBytes(i);
        const std::string target = TargetOf(name, i, c->Count());
        if (!target.empty()) ok = Write(dir / target / name, bytes) && ok;
        const bool whole = i + 1 == c->Count();
        cut.push_back(
            {name, std::vector<std::uint8_t>(bytes.begin(), whole || bytes.size() <= kCutEntry
                                                                ? bytes.end()
                                                                : bytes.begin() + kCutEntry)});
        if (i == 0) textOnly.push_back(cut.back());
        if (whole || target == "scroller" || target == "font")
            textOnly.push_back({name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
    for (const auto* entries : {&cut, &textOnly}) {
        auto small = container::Assemble(*entries, &why);
        if (!small) {
            std::fprintf(stderr, "zorven-fuzz-seeds: %s\n", why.c_str());
            return 1;
        }
        const std::string name = entries == &cut ? "every-entry-cut" : "font-and-text";
        ok = Write(dir / "container" / name, *small) && ok;
        ok = Write(dir / "entries" / name, *small) && ok;
    }
    // The directory and count alone: refused, every entry lies outside.
    const auto file = c->Bytes();
    const std::size_t tail = container::kDirEntrySize * c->Count() + container::kCountSize;
    ok = Write(dir / "container" / "directory-alone", file.last(std::min(tail, file.size()))) && ok;
    if (!ok) {
        std::fprintf(stderr, "zorven-fuzz-seeds: cannot write under %s\n", argv[2]);
        return 1;
    }
    return 0;
}
