// The library's file access: the machine's file services, with a failure after the open
// closing the file and ending the part with a run-time error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace partlib::io {

// Opens the file (letter case ignored) or ends the part with run-time error 2.
int OpenOrStop(std::string_view name, std::string_view who);
// Seeks to an absolute position; a position before the file's start or a failed seek closes
// the file and ends the part with run-time error 100.
void SeekOrStop(int file, std::int64_t position, std::string_view who);
// Reads up to `count` bytes and returns how many came; a read error closes the file and ends
// the part with run-time error 100.
std::size_t ReadOrStop(int file, void* buffer, std::size_t count, std::string_view who);
// Reads exactly `count` bytes; fewer is run-time error 100 (after closing the file).
void ReadExactOrStop(int file, void* buffer, std::size_t count, std::string_view who);
// Closes the file, then ends the part with run-time error `code`.
[[noreturn]] void CloseAndStop(int file, int code, std::string_view what);

inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace partlib::io
