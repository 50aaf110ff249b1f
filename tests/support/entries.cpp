// Reading the container's directory.
#include "tests/support/entries.h"

#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

// Little-endian: bytes 10 02 00 00 (hex) give 0x210. The top byte is widened to unsigned first, so
// its shift cannot reach an int's sign bit.
std::uint32_t Read32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> ContainerEntries() {
    std::ifstream in("ZORVEN.EXE", std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 2) return {};
    // A tail of 09 00 means 9 records, so in a 1000-byte file the directory starts at 1000 - 2 -
    // 180 = 818.
    const std::size_t count = file[file.size() - 2] | file[file.size() - 1] << 8;
    if (file.size() < 2 + 20 * count) return {};
    const std::size_t directory = file.size() - 2 - 20 * count;
    std::vector<std::pair<std::string, Bytes>> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const auto record = file.begin() + static_cast<long>(directory + 20 * i);
        std::string name(record, record + 12);
        // For an all-blank name the search gives npos, and npos + 1 wraps to 0, which erases the
        // whole name.
        name.erase(name.find_last_not_of(' ') + 1);
        const std::size_t offset = Read32(file, directory + 20 * i + 12);
        const std::size_t size = Read32(file, directory + 20 * i + 16);
        // One entry reaching past the file's end discards the whole list.
        if (offset + size > file.size()) return {};
        const auto first = file.begin() + static_cast<long>(offset);
        entries.emplace_back(name, Bytes(first, first + static_cast<long>(size)));
    }
    return entries;
}

Bytes ContainerEntry(const std::string& name) {
    // The file is read anew on each call, so the bytes can be moved out of this temporary list.
    for (auto& [stored, bytes] : ContainerEntries()) {
        if (stored == Upper(name)) return std::move(bytes);
    }
    return {};
}

}  // namespace testsupport
