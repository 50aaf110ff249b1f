// A part's buffers, allocated from the machine's heap budget (the memory DOS gave the part).
#pragma once

#include <cstddef>

namespace partlib {

// A block of `bytes` bytes, set to zero (so a run never depends on what memory held before).
// When the part's heap budget cannot hold it, the part ends with run-time error 203.
void* GetMem(std::size_t bytes);
// Returns a block from GetMem; `bytes` must be the size it was allocated with.
void FreeMem(void* block, std::size_t bytes);
// The largest block that GetMem could still allocate.
std::size_t MaxAvail();

// Typed forms: room for `count` values of T (plain data only), zeroed.
template <typename T>
T* GetMemArray(std::size_t count) {
    return static_cast<T*>(GetMem(count * sizeof(T)));
}
template <typename T>
void FreeMemArray(T* block, std::size_t count) {
    FreeMem(block, count * sizeof(T));
}

}  // namespace partlib
