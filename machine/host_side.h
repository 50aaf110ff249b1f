// What only the launcher does with the machine: create it and hand it to the parts.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "machine/state.h"

namespace machine {

// Sizes the shared-memory object `fd`, maps it, fills in the power-on state and attaches this
// process to it. Returns nullptr when the memory cannot be had.
SharedState* CreateSharedState(int fd, Pace pace, std::uint64_t heapBudget);
// The same in `memory` (sizeof(SharedState) bytes, suitably aligned) that this process already
// has: a host whose parts reach the machine by copy rather than by a shared mapping.
SharedState* CreateLauncherState(void* memory, Pace pace, std::uint64_t heapBudget);

// What a program can see of the machine and its clock, kept between parts so that the show can
// be taken back to a part's start: each part starts from the machine as the one before left it.
using MachineSnapshot = ProgramView;

// Copies the machine into `snapshot` / puts a copy back. Only while no program runs on it; a
// copy put back also lets go of the key lock and puts back the launcher's own settings.
void SaveMachine(MachineSnapshot* snapshot);
void RestoreMachine(const MachineSnapshot& snapshot);
// The machine goes to a checkpoint made at `virtualNanos`, which puts the rest back itself: as
// RestoreMachine, the launcher's settings back and the clock's floor there.
void RestoreMachineAt(std::int64_t virtualNanos);

// Writes a pending run of DAC register writes as its trace line, as SaveMachine does first.
void FlushTrace();

// Takes the machine back from a part that has ended (or been ended): a part can write anything
// into the shared memory, so the lock it may have held is let go, the launcher's own settings
// (pace, heap budget, trace descriptor, the key script RecordKeyScript kept) are put back, and
// every position, count and clock value the launcher goes on to use is brought into range. A
// part that kept to the machine's calls leaves nothing to change.
void ReclaimMachine();

// The launcher has written `keys` as the key script of its machine `s`: a copy is kept in its own
// memory, out of the parts' reach, for ReclaimMachine to put back. Another machine (a test's) is
// not the launcher's and keeps no copy.
void RecordKeyScript(const SharedState& s, std::span<const KeyEntry> keys);

// In the launcher's own process there is no one to hand a frame to across processes: while the
// launcher itself waits in virtual time (the closing key wait), each retrace passed goes to
// this function instead. An empty function turns it off.
using LocalFrameSink = std::function<void(std::int64_t retraceIndex)>;
void SetLocalFrameSink(LocalFrameSink sink);

}  // namespace machine
