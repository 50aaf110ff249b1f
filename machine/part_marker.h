// What marks an executable as a part image: an ELF note of this name and type.
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

constexpr std::string_view kPartNoteName = "ZORVEN";
constexpr std::uint32_t kPartNoteType = 1;

}  // namespace machine
