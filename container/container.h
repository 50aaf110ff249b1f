// The container layout: entries back to back, a directory of 20-byte records, the count at the end.
//
// File order: entry 0 (the launcher) at offset 0, entries 1..N-1 each right behind the previous
// one, then N directory records, then the entry count N as 16-bit little-endian, the file's last
// two bytes. The last entry is the playlist: one directory index per step, 0 ends it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace container {

constexpr std::size_t kDirEntrySize = 20;
constexpr std::size_t kNameSize = 12;
constexpr std::size_t kCountSize = 2;

// One directory record: name (12 bytes, blank-padded, no terminator), offset, size.
struct DirEntry {
    std::string name;  // as stored, trailing blanks removed
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

DirEntry DecodeDirEntry(std::span<const std::uint8_t, kDirEntrySize> record);
void EncodeDirEntry(const DirEntry& entry, std::span<std::uint8_t, kDirEntrySize> record);

// Positions counted back from the end of a file of size S with N entries.
constexpr std::int64_t CountPosition(std::int64_t fileSize) {
    return fileSize - 2;
}
constexpr std::int64_t PlaylistOffsetPosition(std::int64_t fileSize) {
    return fileSize - 10;
}
constexpr std::int64_t DirectoryStart(std::int64_t fileSize, std::uint32_t count) {
    return fileSize - 2 - 20 * static_cast<std::int64_t>(count);
}
// The offset field of record i, computed as the launcher does: S - (20 N + 10) + 20 (i + 1).
constexpr std::int64_t OffsetFieldPosition(std::int64_t fileSize, std::uint32_t count,
                                           std::uint32_t i) {
    return fileSize - (20 * static_cast<std::int64_t>(count) + 10) +
           20 * (static_cast<std::int64_t>(i) + 1);
}

// A container read into memory, with its directory checked against the file.
class Container {
  public:
    // Takes the file's bytes. Fails (nullopt, with a reason) when the file is too short for a
    // count and one record, when the count is 0 or its directory does not fit, or when an entry
    // lies outside the part of the file before the directory.
    static std::optional<Container> FromBytes(std::vector<std::uint8_t> bytes, std::string* whyNot);
    static std::optional<Container> FromFile(const std::string& path, std::string* whyNot);

    const std::vector<DirEntry>& Directory() const { return directory_; }
    std::size_t Count() const { return directory_.size(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::span<const std::uint8_t> EntryBytes(std::size_t index) const;
    // The first entry whose stored name equals `name` upper-cased (a-z only); -1 when none.
    int Find(std::string_view name) const;
    // The playlist: the steps of the last entry up to (not including) the terminating 0.
    // A playlist without a terminator ends with its entry.
    std::vector<std::uint8_t> Playlist() const;

  private:
    std::vector<std::uint8_t> bytes_;
    std::vector<DirEntry> directory_;
};

// Writes a container: `entries` in order (the launcher first, the playlist last).
struct NamedEntry {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
// Fails (nullopt, with a reason) on a name longer than 12 characters or not upper case, on
// more entries than a 16-bit count (and the lookup's 16-bit directory size) allows, or on a file
// larger than 32-bit offsets reach.
std::optional<std::vector<std::uint8_t>> Assemble(const std::vector<NamedEntry>& entries,
                                                  std::string* whyNot);

// The lookup's rule: a-z become A-Z, every other byte stays.
std::string UpperCase(std::string_view name);

// An entry's name fit for a terminal: its control bytes (below 20h, and 7Fh to 9Fh) as \xHH, so
// that a name in a container cannot move the cursor, set the title or clear the screen.
std::string PrintableName(std::string_view name);

}  // namespace container
