// What only the launcher does with the machine: create it and hand it to the parts.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/state.h"

namespace machine {

// Sizes the shared-memory object `fd`, maps it, fills in the power-on state and attaches this
// process to it. Returns nullptr when the memory cannot be had.
SharedState* CreateSharedState(int fd, Pace pace, std::uint64_t heapBudget);

// What a program can see of the machine and its clock, kept between parts so that the show can
// be taken back to a part's start: each part starts from the machine as the one before left it.
using MachineSnapshot = ProgramView;

// Copies the machine into `snapshot` / puts a copy back. Only while no program runs on it.
void SaveMachine(MachineSnapshot* snapshot);
void RestoreMachine(const MachineSnapshot& snapshot);

// Writes a pending run of DAC register writes as its trace line, as SaveMachine does first.
void FlushTrace();

// In the launcher's own process there is no one to hand a frame to across processes: while the
// launcher itself waits in virtual time (the closing key wait), each retrace passed goes to
// this function instead. An empty function turns it off.
using LocalFrameSink = std::function<void(std::int64_t retraceIndex)>;
void SetLocalFrameSink(LocalFrameSink sink);

}  // namespace machine
