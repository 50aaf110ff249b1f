// The built container's entries read plainly from its directory: the count in the last two
// bytes, 20-byte records (name padded with blanks, offset, size) right before it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Every entry of ./ZORVEN.EXE in directory order, named as the directory names it (upper case,
// blanks trimmed). Empty when the container is missing or damaged.
std::vector<std::pair<std::string, Bytes>> ContainerEntries();

// The bytes of entry `name` (any letter case) of ./ZORVEN.EXE; empty when it is missing.
Bytes ContainerEntry(const std::string& name);

}  // namespace testsupport
