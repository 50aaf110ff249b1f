// The memory check against the heap's largest free block.
#include "parts/flag/memory_check.h"

#include "partlib/memory.h"

namespace flag {

bool EnoughMemory(std::int32_t textSize) {
    const std::int64_t needed = std::int64_t{textSize} + static_cast<std::int64_t>(kBuffersNeeded);
    return static_cast<std::int64_t>(partlib::MaxAvail()) >= needed;
}

}  // namespace flag
