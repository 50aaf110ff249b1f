// The shared machine: attaching, video, DAC, CRTC, keyboard, heap budget, termination.
#include "machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "machine/host_side.h"
#include "machine/internal.h"

namespace machine {

namespace {

// Implements the emulated PC's operations on one SharedState object, which this pointer names for
// the whole process. CreateSharedState, Attach or CreateLocal has to set it first; after that most
// operations reach it through State(), which aborts when it is unset. Video, DAC and CRTC calls
// change registers and memory in place, while the key calls take a spin lock around the ring
// buffer. Key polls also move time on, which is how scripted keys arrive. Palette writes collect
// in a pending trace run that is flushed before a mode set, a snapshot, a jump to another register
// or the end of the program.
SharedState* state = nullptr;

// The colours that a mode set loads into the DAC. Mode 3 uses the 64 colours of the EGA
// attribute scheme (bits: 5 = r, 4 = g, 3 = b at one third, 2 = R, 1 = G, 0 = B at two thirds).
void LoadTextModeColours(Dac& dac) {
    // Index 20 is 010100 in binary: bit 2 gives red 42, bit 4 gives green 21 and blue stays 0,
    // which makes brown.
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int high, int low) {
            return static_cast<std::uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
        };
        dac.reg[i][0] = level(2, 5);
        dac.reg[i][1] = level(1, 4);
        dac.reg[i][2] = level(0, 3);
    }
    // Attribute colour 6 is brown, not dark yellow: register 20 has its green at one third.
    for (int i = 64; i < 256; ++i) dac.reg[i][0] = dac.reg[i][1] = dac.reg[i][2] = 0;
}

// Mode 13h starts with a fixed palette: the 16 text colours, a 16-step grey ramp, then nine
// 24-hue wheels (three saturations at three brightnesses), and black in the last eight.
void LoadGraphicsModeColours(Dac& dac) {
    Dac text{};
    LoadTextModeColours(text);
    for (int i = 0; i < 16; ++i) std::memcpy(dac.reg[i], text.reg[kTextColourRegister[i]], 3);
    for (int i = 0; i < 16; ++i) {
        auto grey = static_cast<std::uint8_t>((i * 63 + 7) / 15);
        dac.reg[16 + i][0] = dac.reg[16 + i][1] = dac.reg[16 + i][2] = grey;
    }
    static const int brightness[3] = {63, 28, 16};
    for (int block = 0; block < 9; ++block) {
        int top = brightness[block / 3];
        int bottom = top * (block % 3 == 0 ? 0 : block % 3 == 1 ? 49 : 72) / 100;
        for (int hue = 0; hue < 24; ++hue) {
            // Walk the colour wheel in 24 steps: each component is a trapezoid over the wheel.
            auto component = [&](int offset) {
                int h = (hue + offset) % 24;
                int rise;
                if (h < 4)
                    rise = 4;  // full
                else if (h < 8)
                    rise = 8 - h;  // falling
                else if (h < 16)
                    rise = 0;  // off
                else if (h < 20)
                    rise = h - 16;  // rising
                else
                    rise = 4;
                return static_cast<std::uint8_t>(bottom + (top - bottom) * rise / 4);
            };
            std::uint8_t* rgb = dac.reg[32 + block * 24 + hue];
            rgb[0] = component(0);
            rgb[1] = component(16);
            rgb[2] = component(8);
        }
    }
    for (int i = 248; i < 256; ++i) dac.reg[i][0] = dac.reg[i][1] = dac.reg[i][2] = 0;
}

void InitialiseState(SharedState& s, Pace pace, std::uint64_t heapBudget) {
    s.magic = kStateMagic;
    s.version = kStateVersion;
    s.pace = pace;
    s.heapBudget = heapBudget;
    s.traceFd = -1;
    s.pc.videoMode = kModeText;
    s.pc.displayEnabled = 1;
    s.pc.crtcMaxScanLine = 0x4F;  // text mode: 16 scan lines per character row
    LoadTextModeColours(s.pc.dac);
    for (auto& cell : s.pc.text.cells) cell = 0x0720;
}

// The key lock is shared with the running part, which may stop, end or be ended while it holds
// it, or write anything into it. Whoever waits gives up after a bounded spin and takes the lock
// over: a holder that has not let go in that long is gone or broken, and head and tail are
// checked at every use anyway (KeySlot). The launcher never holds the lock across a wait, so a
// well-behaved part never meets it held for more than a few instructions.
constexpr int kKeyLockSpins = 1 << 16;

class KeyLock {
  public:
    KeyLock() {
        for (int spin = 0; spin < kKeyLockSpins; ++spin)
            if (state->keyLock.exchange(1, std::memory_order_acquire) == 0) return;
        state->keyLock.store(1, std::memory_order_seq_cst);
    }
    ~KeyLock() { state->keyLock.store(0, std::memory_order_release); }
};

// A key buffer position as the machine holds it, read once and brought into the ring.
std::uint8_t KeySlot(std::uint8_t position) {
    return static_cast<std::uint8_t>(position % kKeyBufferSlots);
}

// What the launcher keeps of its own machine in its own memory, out of the parts' reach: the
// settings it made, and the clock as it was when the machine was last its own (a part's clock
// never goes back past it).
struct LauncherRecord {
    bool launcher = false;  // this process created the machine
    Pace pace = Pace::Retrace;
    std::uint64_t heapBudget = 0;
    bool traceKnown = false;
    std::int32_t traceFd = -1;
    std::int64_t clockFloor = 0;
    bool scriptKnown = false;
    std::vector<KeyEntry> script;  // the key script as the launcher last wrote it
};
LauncherRecord record;

// The key lock let go, the header and the launcher's settings put back, no quit asked.
void PutBackLauncherSettings(SharedState& s) {
    s.keyLock.store(0);
    s.magic = kStateMagic;
    s.version = kStateVersion;
    s.quitRequested.store(0);
    if (!record.launcher) return;
    s.pace = record.pace;
    s.heapBudget = record.heapBudget;
    if (record.traceKnown) s.traceFd = record.traceFd;
}

}  // namespace

// --- Attaching -------------------------------------------------------------------------------

SharedState* CreateLauncherState(void* memory, Pace pace, std::uint64_t heapBudget) {
    auto* s = new (memory) SharedState{};
    InitialiseState(*s, pace, heapBudget);
    state = s;
    record = {};
    record.launcher = true;
    record.pace = pace;
    record.heapBudget = heapBudget;
    return s;
}

void SaveMachine(MachineSnapshot* snapshot) {
    detail::FlushDacBurst();
    *snapshot = State().pc;
}

void RestoreMachine(const MachineSnapshot& snapshot) {
    SharedState& s = State();
    s.pc = snapshot;
    s.dacBurstCount = 0;
    s.heapUsed = 0;
    // No program runs: whatever held the key lock is gone, and what the launcher set is its own.
    PutBackLauncherSettings(s);
    record.clockFloor = s.pc.virtualNanos;
}

void RestoreMachineAt(std::int64_t virtualNanos) {
    SharedState& s = State();
    s.dacBurstCount = 0;
    s.heapUsed = 0;
    PutBackLauncherSettings(s);
    record.clockFloor = std::clamp<std::int64_t>(virtualNanos, 0, kMaxVirtualNanos);
}

void ReclaimMachine() {
    SharedState& s = State();
    PutBackLauncherSettings(s);
    s.heapUsed = std::min(s.heapUsed, s.heapBudget);

    ProgramView& pc = s.pc;
    pc.keyHead = KeySlot(pc.keyHead);
    pc.keyTail = KeySlot(pc.keyTail);
    if (pc.dac.writeComponent > 2) pc.dac.writeComponent = 0;
    if (pc.dac.readComponent > 2) pc.dac.readComponent = 0;
    pc.text.cursorRow = std::min<std::uint8_t>(pc.text.cursorRow, kTextRows - 1);
    pc.text.cursorColumn = std::min<std::uint8_t>(pc.text.cursorColumn, kTextColumns - 1);

    // The clock only goes forward, and not beyond what its arithmetic holds; the next retrace
    // is the one after the clock (or, cut short between the two stores of a move, the one at
    // it).
    pc.virtualNanos = std::clamp(pc.virtualNanos, std::min(record.clockFloor, kMaxVirtualNanos),
                                 kMaxVirtualNanos);
    const std::int64_t at = RetraceIndexAt(pc.virtualNanos);
    pc.nextRetrace = std::clamp(pc.nextRetrace, at, at + 1);

    if (record.scriptKnown) {
        // The launcher's script, and as delivered of it what the part's clock has passed: at
        // least what was due before the part began, at most what is due by its clock now.
        std::copy(record.script.begin(), record.script.end(), s.script);
        s.scriptCount = static_cast<std::uint32_t>(record.script.size());
        std::uint32_t before = 0, due = 0;
        for (const KeyEntry& key : record.script) {
            if (key.atNanos < record.clockFloor) ++before;
            if (key.atNanos <= pc.virtualNanos) ++due;
        }
        s.scriptNext = std::clamp(s.scriptNext, before, due);
    } else {
        s.scriptCount = std::min<std::uint32_t>(s.scriptCount, kMaxScriptedKeys);
        s.scriptNext = std::min(s.scriptNext, s.scriptCount);
    }
    if (s.dacBurstCount > 256) s.dacBurstCount = 0;
    // A failed trace write leaves its errno; anything else there was written by the part.
    if (const std::int32_t e = s.traceError.load(); e < 0 || e > 4095) s.traceError.store(0);
    record.clockFloor = pc.virtualNanos;
}

void RecordKeyScript(const SharedState& s, std::span<const KeyEntry> keys) {
    if (!record.launcher || &s != state) return;
    record.scriptKnown = true;
    record.script.assign(keys.begin(),
                         keys.begin() + std::min<std::size_t>(keys.size(), kMaxScriptedKeys));
}

namespace detail {

namespace {
// A part resumed on a machine other than the one it started on traces to the descriptor it was
// handed with that machine, whatever number the machine holds (see UseTraceFd).
bool ownTrace = false;
std::int32_t ownTraceFd = -1;
}  // namespace

void UseTraceFd(bool own, std::int32_t fd) {
    ownTrace = own;
    ownTraceFd = fd;
}

std::int32_t TraceFd() {
    SharedState& s = State();
    if (!record.launcher) return ownTrace ? ownTraceFd : s.traceFd;
    // The launcher opens its trace before its first event, before any part has run: from then
    // on the descriptor it traces to is its own, whatever a part writes into the machine.
    if (!record.traceKnown) {
        record.traceKnown = true;
        record.traceFd = s.traceFd;
    }
    return record.traceFd;
}

void AdoptHandedOverState(SharedState* s) {
    if (s == nullptr || s->magic != kStateMagic || s->version != kStateVersion) {
        std::fprintf(stderr, "zorven: the machine handed over by the launcher cannot be used\n");
        std::_Exit(254);
    }
    state = s;
}

}  // namespace detail

void CreateLocal(Pace pace, std::uint64_t heapBudget) {
    static SharedState* local = nullptr;
    if (local != nullptr) {
        local->~SharedState();
        ::operator delete(local);
    }
    local = new SharedState{};
    InitialiseState(*local, pace, heapBudget);
    record = {};
    std::snprintf(local->runningName, sizeof local->runningName, "%s", "LOCAL");
    state = local;
}

SharedState& State() {
    if (state == nullptr) {
        std::fprintf(stderr, "zorven: machine used before it was attached\n");
        std::abort();
    }
    return *state;
}

bool IsAttached() {
    return state != nullptr;
}

// --- Video -----------------------------------------------------------------------------------

void SetVideoMode(std::uint8_t mode) {
    detail::CheckQuit();
    SharedState& s = State();
    detail::FlushDacBurst();
    s.pc.videoMode = mode;
    s.pc.displayEnabled = 1;
    s.pc.dac.writeIndex = s.pc.dac.writeComponent = s.pc.dac.readIndex = s.pc.dac.readComponent = 0;
    if (mode == kModeGraphics) {
        std::memset(s.pc.video, 0, sizeof s.pc.video);
        LoadGraphicsModeColours(s.pc.dac);
        s.pc.crtcMaxScanLine = 0x41;  // mode 13h: 400 scan lines, each pixel row shown twice
    } else {
        LoadTextModeColours(s.pc.dac);
        s.pc.crtcMaxScanLine = 0x4F;
        for (auto& cell : s.pc.text.cells) cell = 0x0720;
        s.pc.text.cursorRow = s.pc.text.cursorColumn = 0;
    }
    char args[8];
    std::snprintf(args, sizeof args, "%02Xh", mode);
    TraceEvent("mode", mode == kModeGraphics ? "13h" : mode == kModeText ? "text" : args);
}

std::uint8_t VideoMode() {
    return State().pc.videoMode;
}

std::uint8_t* VideoMemory() {
    return State().pc.video;
}

void SetDisplayEnabled(bool on) {
    State().pc.displayEnabled = on ? 1 : 0;
    TraceEvent("display", on ? "on" : "off");
}

// --- DAC -------------------------------------------------------------------------------------

void OutDacWriteIndex(std::uint8_t index) {
    Dac& dac = State().pc.dac;
    if (index != dac.writeIndex || dac.writeComponent != 0) detail::FlushDacBurst();
    dac.writeIndex = index;
    dac.writeComponent = 0;
}

void OutDacReadIndex(std::uint8_t index) {
    Dac& dac = State().pc.dac;
    dac.readIndex = index;
    dac.readComponent = 0;
}

void OutDacData(std::uint8_t value) {
    detail::Beat();
    Dac& dac = State().pc.dac;
    if (dac.writeComponent > 2) dac.writeComponent = 0;
    dac.reg[dac.writeIndex][dac.writeComponent] = value & 0x3F;  // the DAC keeps 6 bits
    if (++dac.writeComponent == 3) {
        dac.writeComponent = 0;
        detail::NoteDacRegisterWritten(dac.writeIndex);
        ++dac.writeIndex;  // wraps from 255 to 0
    }
}

std::uint8_t InDacData() {
    detail::Beat();
    Dac& dac = State().pc.dac;
    if (dac.readComponent > 2) dac.readComponent = 0;
    std::uint8_t value = dac.reg[dac.readIndex][dac.readComponent];
    if (++dac.readComponent == 3) {
        dac.readComponent = 0;
        ++dac.readIndex;
    }
    return value;
}

void OutDacDataBlock(const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) OutDacData(data[i]);
}

void InDacDataBlock(std::uint8_t* data, std::size_t count) {
    std::uint8_t first = State().pc.dac.readIndex;
    for (std::size_t i = 0; i < count; ++i) data[i] = InDacData();
    if (Tracing()) TraceEvent("dacread", std::to_string(first) + ' ' + std::to_string(count / 3));
}

// --- CRTC ------------------------------------------------------------------------------------

void OutCrtcIndex(std::uint8_t index) {
    State().pc.crtcIndex = index;
}

void OutCrtcData(std::uint8_t value) {
    SharedState& s = State();
    if (s.pc.crtcIndex != 9) return;  // the show writes no other CRTC register
    s.pc.crtcMaxScanLine = value;
    if (Tracing()) TraceEvent("crtc9", std::to_string(value));
}

std::uint8_t InCrtcData() {
    SharedState& s = State();
    return s.pc.crtcIndex == 9 ? s.pc.crtcMaxScanLine : 0;
}

// --- Keyboard --------------------------------------------------------------------------------

namespace {
bool BufferEmpty() {
    return KeySlot(state->pc.keyHead) == KeySlot(state->pc.keyTail);
}
}  // namespace

bool PushKey(std::uint16_t code) {
    State();
    KeyLock lock;
    const std::uint8_t tail = KeySlot(state->pc.keyTail);
    auto next = static_cast<std::uint8_t>((tail + 1) % kKeyBufferSlots);
    if (next == KeySlot(state->pc.keyHead)) return false;  // full: the BIOS beeps, drops the key
    state->pc.keyRing[tail] = code;
    state->pc.keyTail = next;
    return true;
}

int FlushKeys() {
    State();
    KeyLock lock;
    const std::uint8_t tail = KeySlot(state->pc.keyTail);
    int held = (tail - KeySlot(state->pc.keyHead) + kKeyBufferSlots) % kKeyBufferSlots;
    state->pc.keyHead = tail;
    state->pc.keyTail = tail;
    return held;
}

std::uint8_t InKeyboardStatus() {
    detail::CheckQuit();
    detail::AdvanceVirtualClock(Now() + 1000);
    TraceEvent("keypoll");
    KeyLock lock;
    return BufferEmpty() ? 0 : 1;
}

bool KeyAvailable() {
    detail::CheckQuit();
    detail::AdvanceVirtualClock(Now() + 1000);
    KeyLock lock;
    return !BufferEmpty();
}

std::uint16_t ReadKey() {
    for (;;) {
        bool got = false;
        std::uint16_t code = 0;
        {
            State();
            KeyLock lock;
            if (!BufferEmpty()) {
                const std::uint8_t head = KeySlot(state->pc.keyHead);
                code = state->pc.keyRing[head];
                state->pc.keyHead = static_cast<std::uint8_t>((head + 1) % kKeyBufferSlots);
                got = true;
            }
        }
        if (got) {
            if (Tracing()) {
                char args[8];
                std::snprintf(args, sizeof args, "%04X", code);
                TraceEvent("keyread", args);
            }
            return code;
        }
        Delay(10);
    }
}

// --- Heap budget -----------------------------------------------------------------------------

bool HeapReserve(std::size_t bytes) {
    SharedState& s = State();
    if (s.heapUsed > s.heapBudget || bytes > s.heapBudget - s.heapUsed) return false;
    s.heapUsed += bytes;
    return true;
}

void HeapRelease(std::size_t bytes) {
    SharedState& s = State();
    // Releasing more than is counted stops at zero instead of wrapping to a huge unsigned value.
    s.heapUsed = bytes > s.heapUsed ? 0 : s.heapUsed - bytes;
}

std::size_t HeapLargestFree() {
    SharedState& s = State();
    return s.heapUsed > s.heapBudget ? 0 : static_cast<std::size_t>(s.heapBudget - s.heapUsed);
}

// --- Ending ----------------------------------------------------------------------------------

void Terminate(int exitCode) {
    // A program may end before it has attached, and then there is no run to flush. The standard
    // streams are flushed by hand because _Exit skips the usual exit handling.
    if (state != nullptr) detail::FlushDacBurst();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

}  // namespace machine
