// A part's buffers, counted against the machine's heap budget.
#include "partlib/memory.h"

#include <cstdlib>
#include <string>

#include "machine/machine.h"
#include "partlib/runerror.h"

namespace partlib {

// Counts each block against the heap budget: GetMem reserves before it allocates and gives the
// reservation back if calloc fails; FreeMem releases the byte count it is given.
void* GetMem(std::size_t bytes) {
    auto overflow = [bytes] {
        RunError(kErrorHeapOverflow,
                 "heap overflow (GetMem of " + std::to_string(bytes) + " bytes)");
    };
    if (!machine::HeapReserve(bytes)) overflow();
    // At least one byte is requested, so null means failure even for a zero-byte block.
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block == nullptr) {
        machine::HeapRelease(bytes);
        overflow();
    }
    return block;
}

void FreeMem(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    std::free(block);
    machine::HeapRelease(bytes);
}

std::size_t MaxAvail() {
    return machine::HeapLargestFree();
}

}  // namespace partlib
