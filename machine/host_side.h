// What only the launcher does with the machine: create it and hand it to the parts.
#pragma once

#include <cstdint>

#include "machine/state.h"

namespace machine {

// Sizes the shared-memory object `fd`, maps it, fills in the power-on state and attaches this
// process to it. Returns nullptr when the memory cannot be had.
SharedState* CreateSharedState(int fd, Pace pace, std::uint64_t heapBudget);

}  // namespace machine
