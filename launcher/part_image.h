// Is a container entry a part image? An ELF executable for this machine with the part marker.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace launcher {

enum class ImageVerdict { Part, NotElf, WrongMachine, Damaged, NoMarker };

// Checks the ELF header, that every program and section header and every segment's bytes lie
// inside the image, and that a note segment carries the part marker.
ImageVerdict CheckPartImage(std::span<const std::uint8_t> image);
std::string_view Describe(ImageVerdict verdict);

}  // namespace launcher
