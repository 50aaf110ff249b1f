// zorven-assets OUTDIR: runs every registered generator and writes each entry to OUTDIR/<name>.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "assets/asset.h"

namespace {

// Writes the file only when its bytes change, so that an unchanged entry keeps its time stamp.
bool WriteIfChanged(const std::filesystem::path& path, const assets::Bytes& bytes) {
    {
        // The inner block closes the reading stream before the same path is opened again for
        // writing. A file that cannot be opened, as on a first run, counts as changed.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            assets::Bytes old((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            if (old == bytes) return true;
        }
    }
    // Truncation matters when the new entry is shorter than the old one, whose tail would
    // otherwise remain.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// Returns 2 for wrong usage, 1 at the first failure and 0 on success; entries written before a
// failure stay in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const auto& generators = assets::Generators();

    // Names are checked before the disk is touched, since two entries of one name would overwrite
    // each other.
    std::set<std::string_view> names;
    for (const auto& g : generators) {
        if (!names.insert(g.entryName).second) {
            // A string_view need not end in a null, so its length is passed along.
            std::fprintf(stderr, "zorven-assets: entry %.*s is registered twice\n",
                         static_cast<int>(g.entryName.size()), g.entryName.data());
            return 1;
        }
    }

    std::error_code ec;
    // An existing directory is no error here, so `ec` is tested, not the returned bool.
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "zorven-assets: cannot create %s: %s\n", outDir.c_str(),
                     ec.message().c_str());
        return 1;
    }

    std::size_t total = 0;
    for (const auto& g : generators) {
        const std::string name(g.entryName);
        assets::Bytes bytes;
        try {
            // A throwing generator, such as a key-frame sequence that finds no fitting scale,
            // leaves its old file untouched.
            bytes = g.generate();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zorven-assets: %s: %s\n", name.c_str(), e.what());
            return 1;
        }
        if (!WriteIfChanged(outDir / name, bytes)) {
            std::fprintf(stderr, "zorven-assets: cannot write %s\n", (outDir / name).c_str());
            return 1;
        }
        // Unchanged entries count too.
        total += bytes.size();
    }
    std::printf("zorven-assets: %zu entries, %zu bytes in %s\n", generators.size(), total,
                outDir.c_str());
    return 0;
}
