// The shared-memory layout of the emulated PC: one object, no pointers, mapped by launcher and
// part.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace machine {

constexpr std::uint32_t kStateMagic = 0x5A4D4348;  // "ZMCH"
constexpr std::uint32_t kStateVersion = 7;

constexpr std::size_t kVideoMemorySize = 65536;  // one 64 KiB window at A000h
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::size_t kScreenSize = 64000;  // the Screen: 320 x 200 bytes at offset 0
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kKeyBufferSlots = 16;  // the BIOS ring holds 15 keys: one slot stays empty
constexpr int kMaxScriptedKeys = 256;
// Copies the parts keep of themselves (see SharedState): a whole show of about three minutes, one
// a second.
constexpr int kMaxCheckpoints = 256;

constexpr std::uint8_t kModeText = 0x03;      // 80 x 25 colour text
constexpr std::uint8_t kModeGraphics = 0x13;  // 320 x 200, 256 colours

enum class Pace : std::uint8_t { Retrace = 0, Fast = 1 };

// Retraces fall 70 times a second; time is counted in nanoseconds since the show started.
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kRetracesPerSecond = 70;
// The vertical retrace pulse lasts 2 of mode 13h's 449 scan-line periods (about 64 us).
constexpr std::int64_t kRetracePulseNanos = kNanosPerSecond * 2 / (kRetracesPerSecond * 449);

// Start of retrace n in nanoseconds (rounded up, so RetraceIndexAt(RetraceStart(n)) == n).
constexpr std::int64_t RetraceStart(std::int64_t n) {
    return (n * kNanosPerSecond + kRetracesPerSecond - 1) / kRetracesPerSecond;
}
// The clock's reach: about 834 days, far beyond any show, and small enough that retrace numbers
// and moves of the clock never overflow.
constexpr std::int64_t kMaxVirtualNanos = std::int64_t{1} << 56;
// Index of the last retrace that started at or before t.
constexpr std::int64_t RetraceIndexAt(std::int64_t t) {
    return t * kRetracesPerSecond / kNanosPerSecond;
}

struct Dac {
    std::uint8_t reg[256][3];     // the DAC keeps 6 bits per component
    std::uint8_t writeIndex;      // register the next 3C9h write goes to
    std::uint8_t writeComponent;  // 0 = red, 1 = green, 2 = blue
    std::uint8_t readIndex;
    std::uint8_t readComponent;
};

struct TextScreen {
    std::uint16_t cells[kTextRows * kTextColumns];  // low byte character, high byte attribute
    std::uint8_t cursorRow;
    std::uint8_t cursorColumn;
};

struct KeyEntry {
    std::int64_t atNanos;  // when the key is pressed
    std::uint16_t code;    // BIOS key code: scan code << 8 | ASCII
};

// CRTC register 9, maximum scan line: bits 0-4 are the scan lines per character or pixel row
// minus one.
constexpr int ScanLinesPerRow(std::uint8_t maxScanLine) {
    return (maxScanLine & 0x1F) + 1;
}

// The DAC register behind each of the 16 text attribute colours: the attribute controller's
// palette as the BIOS sets it for mode 3 (mode 13h's first 16 colours are these registers').
constexpr std::uint8_t kTextColourRegister[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};

// What a program can see of the machine and its clock: the video hardware, the text screen,
// the BIOS key buffer and the virtual time. Plain values only, so that the host keeps a copy of
// it in one assignment and puts it back in another (the show's timeline does at each part).
struct ProgramView {
    // Video.
    std::uint8_t video[kVideoMemorySize];
    Dac dac;
    std::uint8_t videoMode;
    std::uint8_t displayEnabled;  // INT 10h 12h/36h: refresh on (1) or off (0)
    std::uint8_t crtcIndex;
    std::uint8_t crtcMaxScanLine;  // register 9; see ScanLinesPerRow
    TextScreen text;

    // Keyboard: the BIOS ring buffer, written by host or script, read by the running program;
    // SharedState::keyLock guards head and tail.
    std::uint8_t keyHead;
    std::uint8_t keyTail;
    std::uint16_t keyRing[kKeyBufferSlots];

    // Clock. Only one process moves or reads it at a time: the part while it runs, the host
    // while the part waits for a frame to be taken (the futex words order the two).
    std::int64_t virtualNanos;  // the virtual clock
    std::int64_t nextRetrace;   // the next retrace the virtual clock will pass
};

// Everything the parts can see and the host shows. Plain data only.
struct SharedState {
    std::uint32_t magic;
    std::uint32_t version;

    ProgramView pc;

    std::atomic<std::uint32_t> keyLock;  // a tiny spin lock guarding pc.keyHead and pc.keyTail
    KeyEntry script[kMaxScriptedKeys];
    std::uint32_t scriptCount;
    std::uint32_t scriptNext;

    Pace pace;  // how PaceFrame ends a frame

    // Frame capture: in virtual time each retrace the clock passes from `captureFrom` on is
    // handed to the host, which holds the program until it has taken the frame.
    std::uint8_t captureFrames;
    std::int64_t captureFrom;               // the first retrace handed over
    std::atomic<std::uint32_t> frameReady;  // futex words: part -> host, host -> part
    std::atomic<std::uint32_t> frameTaken;
    std::int64_t capturedRetrace;  // index of the retrace being handed over

    // Counts the running program's machine calls (waits, pacing, delays, key polls, palette and
    // file access), so that the host can tell a program that still drives the machine from one
    // that hangs.
    std::atomic<std::uint32_t> heartbeat;

    // The running part's heap budget in bytes.
    std::uint64_t heapBudget;
    std::uint64_t heapUsed;

    // Trace: an inherited file descriptor (-1 when off) that every event line is appended to,
    // and the entry name of the program that runs now (the launcher's between parts).
    std::int32_t traceFd;
    // The errno of the first trace write that failed (0 while every line went whole): set by
    // whichever process wrote, after which nobody writes more, and said by the launcher at the
    // end of the run.
    std::atomic<std::int32_t> traceError;
    char runningName[16];
    std::uint32_t dacBurstFirst;  // pending run of DAC register writes, coalesced into one line
    std::uint32_t dacBurstCount;

    // Set by the host to ask the running part to stop at its next machine call.
    std::atomic<std::uint32_t> quitRequested;

    // Checkpoints, for a host that seeks (a window): every `checkpointEvery` retraces (0: never)
    // the running part, inside a move of its clock, leaves a stopped copy of its process
    // (a child of the host, `checkpointHost`) that keeps the machine as it was then in its own
    // memory. Woken by its `go` word, a copy puts that machine back and starts one more copy of
    // itself that runs on from there, whose process id it leaves in `resumedPid`.
    //
    // The survey's parts leave theirs for the launcher (`checkpointAdopter`), which takes them
    // over once the survey has ended (kCheckpointAdopt) and resumes them on its own machine: the
    // copy then maps that machine in place of its own for the resume (see the platform file).
    // No copy is made of a clock below `checkpointsCoveredBelow`, where the host has one of the
    // survey's already.
    struct Checkpoint {
        std::int32_t pid;
        std::int32_t step;         // the step of the show it was made in
        std::int64_t boundary;     // the multiple of checkpointEvery it stands for
        std::int64_t nextRetrace;  // the machine's next retrace and clock when it was made
        std::int64_t virtualNanos;
        std::atomic<std::uint32_t> go;  // 0 waits, kCheckpointResume, kCheckpointAdopt
    };
    std::int64_t checkpointEvery;
    std::int32_t checkpointHost;
    std::int32_t checkpointAdopter;  // 0: none
    std::int32_t checkpointStep;     // the running step, noted in each checkpoint made
    std::int64_t checkpointsCoveredBelow;
    std::uint32_t checkpointCount;
    Checkpoint checkpoints[kMaxCheckpoints];
    std::atomic<std::int32_t> resumedPid;
};

constexpr std::uint32_t kCheckpointResume = 1;
constexpr std::uint32_t kCheckpointAdopt = 2;

}  // namespace machine
