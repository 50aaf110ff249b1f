// zorven-list: prints a container's directory, or extracts one entry by name.
#include <cstdio>
#include <fstream>
#include <string>

#include "container/container.h"

namespace {

const char kUsage[] =
    "usage: zorven-list CONTAINER                     print the directory\n"
    "       zorven-list CONTAINER --extract NAME [--output FILE]\n"
    "                                                 write entry NAME (any letter case) to FILE\n"
    "                                                 (default: NAME in the current directory;\n"
    "                                                 '-' for standard output)\n";

// Returns 1 so that a caller can report and leave main in one statement, and writes to stderr so
// that the message never mixes with entry bytes sent to standard output.
int Fail(const std::string& message) {
    std::fprintf(stderr, "zorven-list: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path, extract, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--extract" && i + 1 < argc)
            extract = argv[++i];
        else if (arg == "--output" && i + 1 < argc)
            output = argv[++i];
        else if (path.empty() && arg[0] != '-')
            path = arg;
        else {
            // A second path lands here too, and so does --extract or --output as the last
            // argument, since neither then has a value to take.
            std::fputs(kUsage, stderr);
            return Fail("unexpected argument '" + arg + "'");
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string why;
    auto c = container::Container::FromFile(path, &why);
    if (!c) return Fail(path + ": not a container: " + why);

    if (!extract.empty()) {
        int index = c->Find(extract);
        if (index < 0) return Fail("no entry named '" + extract + "' in " + path);
        auto bytes = c->EntryBytes(static_cast<std::size_t>(index));
        // Returns before any status line is printed, so standard output carries the entry's bytes
        // and nothing else and can be piped.
        if (output == "-") {
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            return 0;
        }
        // Without --output the file takes the name as the directory spells it, which may differ in
        // letter case from the one typed.
        if (output.empty()) output = c->Directory()[static_cast<std::size_t>(index)].name;
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) return Fail("cannot write " + output);
        std::fprintf(stderr, "zorven-list: wrote %s (%zu bytes)\n", output.c_str(), bytes.size());
        return 0;
    }

    std::int64_t size = static_cast<std::int64_t>(c->Bytes().size());
    // The directory's offset is worked out from the file size and the entry count.
    std::printf("%s: %lld bytes, %zu entries, directory at 0x%llX\n\n", path.c_str(),
                static_cast<long long>(size), c->Count(),
                static_cast<unsigned long long>(
                    container::DirectoryStart(size, static_cast<std::uint32_t>(c->Count()))));
    std::printf("| index | name | offset | size |\n|---|---|---|---|\n");
    // The index printed here is the number by which the playlist line below refers to an entry.
    for (std::size_t i = 0; i < c->Count(); ++i) {
        const auto& e = c->Directory()[i];
        std::printf("| %zu | `%s` | 0x%X | %u |\n", i, container::PrintableName(e.name).c_str(),
                    e.offset, e.size);
    }
    // The loop prints the steps and the closing 0 is a literal, so a playlist without steps shows
    // as "playlist: 0".
    std::printf("\nplaylist:");
    for (std::uint8_t step : c->Playlist()) std::printf(" %u", step);
    std::printf(" 0\n");
    return 0;
}
