// The memory check against the heap's largest free block.
#include "parts/tunnel/memory_check.h"

#include "partlib/memory.h"

namespace tunnel {

bool EnoughMemory() {
    return partlib::MaxAvail() >= kMemoryNeeded;
}

}  // namespace tunnel
