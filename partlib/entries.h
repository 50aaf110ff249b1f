// Finding an entry of the container by name, and reading a whole entry into memory.
//
// Every routine opens the container by name (the file layer matches names without regard to
// letter case) and closes it again before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace partlib {

// The container the parts read their data from: the show's own file, in the current folder.
// The launcher names it the same (container::kContainerName; a test holds the two equal).
inline constexpr std::string_view kContainerName = "ZORVEN.EXE";

// Copy of S with each letter a-z replaced by A-Z; every other byte unchanged.
std::string UpCaseStr(std::string_view s);

// Copy of S without its trailing blanks (byte 20h only).
std::string TrimBlanks(std::string_view s);

// Looks EntryName up in the directory of the container FileName. A record matches when its
// 12-byte name without trailing blanks equals UpCaseStr(EntryName); the first match wins and
// the stored name is never upper-cased. Offset and Size are the record's fields, or -1 and -1
// when the container cannot be opened or no record matches. Returns true when found.
//
// The directory position is file size - 2 - 20 * N with 20 * N taken in 16 bits, so a
// container holds at most 3,276 entries. A failed seek or read after the open ends the part
// with run-time error 100.
//
// A matching record whose entry does not lie wholly inside the container, in front of the
// directory (negative offset or size, or offset + size past the directory's start), is a
// damaged record: the result is -1 and -1, as if the name were not there, so no reader is ever
// pointed at bytes that are not the entry's.
bool FindEntry(std::string_view fileName, std::string_view entryName, std::int32_t& offset,
               std::int32_t& size);

// Reads the entry EntryName of FileName into Buf: the low 16 bits of the entry's size as a byte
// count (so at most 65,535 bytes). Returns that count.
// Run-time errors: 2 when the container cannot be opened; 100 when the entry is not in the
// directory or fewer bytes than asked can be read; 201 when the count exceeds bufSize (nothing
// is read then: the buffer is never written past its end).
std::size_t LoadEntry(std::string_view fileName, std::string_view entryName, void* buf,
                      std::size_t bufSize);

}  // namespace partlib
