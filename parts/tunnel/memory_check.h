// The tunnel part's check of free memory, made before anything else.
#pragma once

#include <cstddef>

namespace tunnel {

// Every block the part allocates fits in one block of this size.
constexpr std::size_t kMemoryNeeded = 264000;

// Whether the largest free heap block holds kMemoryNeeded bytes.
bool EnoughMemory();

}  // namespace tunnel
