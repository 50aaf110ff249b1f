// Entry lookup by name in the container's directory, and reading a whole entry.
#include "partlib/entries.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "partlib/io.h"
#include "partlib/runerror.h"

namespace partlib {

namespace {
constexpr std::size_t kRecordSize = 20;  // name[12] blank-padded, offset LE32, size LE32
constexpr std::size_t kNameSize = 12;
}  // namespace

std::string UpCaseStr(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return out;
}

std::string TrimBlanks(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    return std::string(s.substr(0, end));
}

bool FindEntry(std::string_view fileName, std::string_view entryName, std::int32_t& offset,
               std::int32_t& size) {
    offset = -1;
    size = -1;
    const int file = machine::FileOpen(fileName);
    if (file < 0) return false;  // the only failure that stays quiet

    const std::int64_t fileSize = machine::FileSize(file);
    std::uint8_t countBytes[2];
    io::SeekOrStop(file, fileSize - 2, "FindEntry");
    io::ReadExactOrStop(file, countBytes, sizeof countBytes, "FindEntry");
    const std::uint16_t count = io::Le16(countBytes);
    // The directory's length is a 16-bit quantity: beyond 3,276 entries it wraps.
    const auto directoryBytes = static_cast<std::uint16_t>(kRecordSize * count);
    const std::int64_t directoryStart = fileSize - 2 - directoryBytes;
    io::SeekOrStop(file, directoryStart, "FindEntry");

    const std::string sought = UpCaseStr(entryName);
    bool found = false;
    std::int32_t foundOffset = -1;
    std::int32_t foundSize = -1;
    for (unsigned i = 0; i < count && !found; ++i) {
        std::uint8_t record[kRecordSize];
        io::ReadExactOrStop(file, record, sizeof record, "FindEntry");
        const std::string_view name(reinterpret_cast<const char*>(record), kNameSize);
        if (TrimBlanks(name) == sought) {
            found = true;
            foundOffset = static_cast<std::int32_t>(io::Le32(record + 12));
            foundSize = static_cast<std::int32_t>(io::Le32(record + 16));
        }
    }
    machine::FileClose(file);

    // A record that points outside the entries (in front of the directory) is damaged; so is
    // one whose end does not fit the 32-bit signed position that readers keep of it.
    const std::int64_t entriesEnd = std::min<std::int64_t>(directoryStart, INT32_MAX);
    if (!found || foundOffset < 0 || foundSize < 0 ||
        std::int64_t{foundOffset} + foundSize > entriesEnd) {
        return false;
    }
    offset = foundOffset;
    size = foundSize;
    return true;
}

std::size_t LoadEntry(std::string_view fileName, std::string_view entryName, void* buf,
                      std::size_t bufSize) {
    const int file = io::OpenOrStop(fileName, "LoadEntry");
    std::int32_t offset = 0;
    std::int32_t size = 0;
    if (!FindEntry(fileName, entryName, offset, size)) {
        io::CloseAndStop(file, kErrorDiskRead,
                         "LoadEntry: no entry " + std::string(entryName) + " to read");
    }
    // Only the low 16 bits of the size are a byte count.
    const std::size_t count = static_cast<std::uint16_t>(size);
    if (count > bufSize) {
        io::CloseAndStop(file, kErrorRangeCheck,
                         "LoadEntry: entry " + std::string(entryName) + " (" +
                             std::to_string(count) + " bytes) does not fit a buffer of " +
                             std::to_string(bufSize) + " bytes");
    }
    io::SeekOrStop(file, offset, "LoadEntry");
    io::ReadExactOrStop(file, buf, count, "LoadEntry");
    machine::FileClose(file);
    return count;
}

}  // namespace partlib
