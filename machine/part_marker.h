// What marks an executable as a part image: an ELF note of this name and type, or in a
// WebAssembly image a custom section of this name holding the same name, type and version.
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

constexpr std::string_view kPartNoteName = "ZORVEN";
constexpr std::uint32_t kPartNoteType = 1;
// The custom section: "ZORVEN", then the type and the marker version (1) as 32-bit
// little-endian numbers.
constexpr std::string_view kPartSectionName = "zorven.part";

}  // namespace machine
