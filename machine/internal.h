// What the machine's own files share: the trace's DAC burst and the clock's advance.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/state.h"

namespace machine::detail {

// Attaches this process to the machine a launcher handed over, or ends it with 254 when that is
// not a machine of this layout.
void AdoptHandedOverState(SharedState* s);
// Appends `line` to the trace descriptor `fd` whole, or leaves what it holds as it was: 0, or the
// errno of the failure.
int AppendTraceLine(std::int32_t fd, std::string_view line);
// Hands the retrace in s.capturedRetrace to the host and returns when the host has taken it.
void HandOverToHost(SharedState& s);

// The trace's descriptor: in the launcher its own, kept out of the parts' reach.
std::int32_t TraceFd();
// In a part: trace to `fd` (-1: none) instead of the machine's descriptor (own), or to the
// machine's again.
void UseTraceFd(bool own, std::int32_t fd);
// Closes a pending run of DAC register writes into one trace line.
void FlushDacBurst();
// Notes that register `index` was written completely, for the trace.
void NoteDacRegisterWritten(std::uint8_t index);
// Moves the virtual clock to `target` (never back), delivering scripted keys and capturing
// every retrace passed on the way.
void AdvanceVirtualClock(std::int64_t target);
// Where the host keeps checkpoints: leaves a stopped copy of this process when the clock has
// reached a checkpoint's boundary that has none yet. In a resumed copy this returns as in the
// process it was made from, with the machine as it was then.
void MaybeCheckpoint(SharedState& s);
// Scripted keys that fall due by time `now` go into the key buffer.
void DeliverScriptedKeys(std::int64_t now);
// Ends the program when the host asked it to stop; counts as a machine call.
void CheckQuit();
// Counts one machine call of the running program (see SharedState::heartbeat).
void Beat();

}  // namespace machine::detail
