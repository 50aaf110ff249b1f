// Reading and writing the container layout.
#include "container/container.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace container {

namespace {

// Parses a container image from its tail and builds one front to back. FromFile loads the bytes
// and passes them to FromBytes, which finds the directory from the count at the end and checks
// each record before a Container exists. EntryBytes, Find and Playlist then rely on those checks.
// Assemble does the reverse, and both directions share the record coders and the little-endian
// helpers.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The lookup builds the directory's size as 20 N in 16 bits, so N may not exceed 3,276.
constexpr std::size_t kMaxEntries = 0xFFFF / kDirEntrySize;

}  // namespace

std::string PrintableName(std::string_view name) {
    std::string shown;
    for (unsigned char c : name) {
        if (c >= 0x20 && !(c >= 0x7F && c <= 0x9F)) {
            shown += static_cast<char>(c);
            continue;
        }
        // Room for four characters and the terminator: byte 1Bh becomes \x1B.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        shown += escape;
    }
    return shown;
}

std::string UpperCase(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

DirEntry DecodeDirEntry(std::span<const std::uint8_t, kDirEntrySize> record) {
    DirEntry entry;
    // The stored name has no terminator, so the length is given explicitly; an all-blank name ends
    // up empty.
    entry.name.assign(reinterpret_cast<const char*>(record.data()), kNameSize);
    while (!entry.name.empty() && entry.name.back() == ' ') entry.name.pop_back();
    entry.offset = Le32(record.data() + 12);
    entry.size = Le32(record.data() + 16);
    return entry;
}

void EncodeDirEntry(const DirEntry& entry, std::span<std::uint8_t, kDirEntrySize> record) {
    // Short names are padded with blanks, and anything past 12 characters is dropped.
    for (std::size_t i = 0; i < kNameSize; ++i)
        record[i] = i < entry.name.size() ? static_cast<std::uint8_t>(entry.name[i]) : ' ';
    PutLe32(record.data() + 12, entry.offset);
    PutLe32(record.data() + 16, entry.size);
}

std::optional<Container> Container::FromBytes(std::vector<std::uint8_t> bytes,
                                              std::string* whyNot) {
    auto fail = [whyNot](const char* reason) -> std::optional<Container> {
        if (whyNot) *whyNot = reason;
        return std::nullopt;
    };
    // Signed, so that a directory too large for the file gives a negative start instead of
    // wrapping.
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    if (size < static_cast<std::int64_t>(kCountSize + kDirEntrySize))
        return fail("file too short for a directory");
    std::uint32_t count = bytes[size - 2] | (bytes[size - 1] << 8);
    if (count == 0) return fail("entry count is 0");
    // With 100 bytes, a count of 3 starts the directory at 100 - 2 - 60 = 38, while a count of 5
    // gives -2 and is refused.
    std::int64_t dirStart = DirectoryStart(size, count);
    if (dirStart < 0) return fail("directory larger than the file");

    Container c;
    c.directory_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::span<const std::uint8_t, kDirEntrySize> record(
            bytes.data() + dirStart + i * kDirEntrySize, kDirEntrySize);
        DirEntry entry = DecodeDirEntry(record);
        // The sum is taken in 64 bits, since two 32-bit fields could wrap to a small number and
        // pass. An entry may end exactly at dirStart.
        if (static_cast<std::int64_t>(entry.offset) + entry.size > dirStart)
            return fail("an entry lies outside the file");
        c.directory_.push_back(std::move(entry));
    }
    // Moved only now, because the records above are views into this buffer.
    c.bytes_ = std::move(bytes);
    return c;
}

std::optional<Container> Container::FromFile(const std::string& path, std::string* whyNot) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (whyNot) *whyNot = "cannot open " + path;
        return std::nullopt;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return FromBytes(std::move(bytes), whyNot);
}

std::span<const std::uint8_t> Container::EntryBytes(std::size_t index) const {
    // A bad index throws std::out_of_range; the subspan stays in bounds because FromBytes checked
    // offset and size.
    const DirEntry& e = directory_.at(index);
    return std::span<const std::uint8_t>(bytes_).subspan(e.offset, e.size);
}

int Container::Find(std::string_view name) const {
    std::string wanted = UpperCase(name);
    for (std::size_t i = 0; i < directory_.size(); ++i)
        if (directory_[i].name == wanted) return static_cast<int>(i);
    return -1;
}

std::vector<std::uint8_t> Container::Playlist() const {
    std::vector<std::uint8_t> steps;
    // FromBytes refuses a count of 0, so a container it returns has a last entry.
    for (std::uint8_t b : EntryBytes(directory_.size() - 1)) {
        if (b == 0) break;
        steps.push_back(b);
    }
    return steps;
}

std::optional<std::vector<std::uint8_t>> Assemble(const std::vector<NamedEntry>& entries,
                                                  std::string* whyNot) {
    auto fail = [whyNot](std::string reason) -> std::optional<std::vector<std::uint8_t>> {
        if (whyNot) *whyNot = std::move(reason);
        return std::nullopt;
    };
    if (entries.empty()) return fail("a container needs at least one entry");
    if (entries.size() > kMaxEntries) return fail("more than 3276 entries");
    std::vector<std::uint8_t> out;
    std::vector<DirEntry> directory;
    for (const NamedEntry& e : entries) {
        if (e.name.empty() || e.name.size() > kNameSize)
            return fail("entry name '" + e.name + "' is not 1 to 12 characters");
        // Find upper-cases the name it looks for, so a stored lower-case letter could never match.
        if (UpperCase(e.name) != e.name)
            return fail("entry name '" + e.name + "' is not upper case");
        // Checked before the casts below, so neither offset nor size loses bits.
        if (out.size() + e.bytes.size() > 0xFFFFFFFFull) return fail("container larger than 4 GiB");
        // The output's length before the append is the entry's offset: entries of 10 and 5 bytes
        // get offsets 0 and 10.
        directory.push_back({e.name, static_cast<std::uint32_t>(out.size()),
                             static_cast<std::uint32_t>(e.bytes.size())});
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    for (const DirEntry& d : directory) {
        std::uint8_t record[kDirEntrySize];
        EncodeDirEntry(d, std::span<std::uint8_t, kDirEntrySize>(record));
        out.insert(out.end(), record, record + kDirEntrySize);
    }
    // Low byte first: 300 entries are written as 2Ch, 01h.
    out.push_back(static_cast<std::uint8_t>(directory.size()));
    out.push_back(static_cast<std::uint8_t>(directory.size() >> 8));
    return out;
}

}  // namespace container
