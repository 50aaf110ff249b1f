// The hardware operations of the emulated PC, as a part program (and the launcher) sees them.
//
// Each function is one operation of the real machine: a port access, a video BIOS or keyboard
// BIOS call, a DOS file or memory service, a millisecond delay. Nothing here knows about windows,
// files on the host or video encoding: that is the host's business, behind the shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/state.h"

namespace machine {

// --- Attaching -------------------------------------------------------------------------------

// Maps the machine that the launcher handed over (the descriptor named by ZORVEN_MACHINE_FD).
// A program started without one gets a private machine of its own in virtual time, so a part
// binary run by hand still works (it just shows nothing).
void Attach();

// Creates a private machine in this process (tests, benchmarks): virtual time, no capture.
void CreateLocal(Pace pace = Pace::Retrace, std::uint64_t heapBudget = 16u << 20);

// The machine this process is attached to; Attach() or CreateLocal() must have run.
SharedState& State();
bool IsAttached();

// --- Video -----------------------------------------------------------------------------------

// INT 10h AH=00h: sets mode 13h (320 x 200 x 256) or mode 3 (80 x 25 text). Like the BIOS, a
// mode set clears video memory (or the text screen), loads the mode's default DAC colours and
// the mode's maximum-scan-line value, and turns the display on.
void SetVideoMode(std::uint8_t mode);
std::uint8_t VideoMode();

// Video memory at A000h: 64 KiB, the Screen is its first 64,000 bytes.
std::uint8_t* VideoMemory();

// INT 10h AH=12h BL=36h: display refresh off (AL=1) or on (AL=0). Memory and registers are kept.
void SetDisplayEnabled(bool on);

// --- DAC (ports 3C7h, 3C8h, 3C9h) --------------------------------------------------------------

void OutDacWriteIndex(std::uint8_t index);  // port 3C8h
void OutDacReadIndex(std::uint8_t index);   // port 3C7h
void OutDacData(std::uint8_t value);        // port 3C9h write; the index advances after blue
std::uint8_t InDacData();                   // port 3C9h read; the index advances after blue
// Block transfers to and from 3C9h (REP OUTSB / REP INSB).
void OutDacDataBlock(const std::uint8_t* data, std::size_t count);
void InDacDataBlock(std::uint8_t* data, std::size_t count);

// --- Retrace and time ------------------------------------------------------------------------

// Port 3DAh, input status register 1: bit 3 is set while the vertical retrace lasts. In virtual
// time each read costs one microsecond, so a loop that polls it moves the clock on.
std::uint8_t InInputStatus1();

// Returns at the start of the next vertical retrace; called during a retrace, it waits for the
// end of that one and returns at the start of the following one.
void WaitRetrace();

// Marks the end of a frame that nothing else paced: waits for the next retrace under the
// retrace pace, returns at once under the fast pace.
void PaceFrame();

// Millisecond pause (the run-time's Delay).
void Delay(unsigned milliseconds);

// The machine's time in nanoseconds since the show started.
std::int64_t Now();

// INT 21h AH=2Ch: the time of day, CH hours, CL minutes, DH seconds, DL hundredths. The
// machine's clock reads 00:00:00.00 when the show starts and wraps at midnight.
struct DosTime {
    std::uint8_t hours, minutes, seconds, hundredths;
};
DosTime GetTime();

// --- CRTC (ports 3D4h, 3D5h) -------------------------------------------------------------------

void OutCrtcIndex(std::uint8_t index);
void OutCrtcData(std::uint8_t value);  // only register 9, maximum scan line, is emulated
std::uint8_t InCrtcData();

// --- Keyboard --------------------------------------------------------------------------------

// Port 64h: bit 0 (output buffer full) is set while a key waits in the buffer.
std::uint8_t InKeyboardStatus();
// INT 16h AH=01h: true when a key waits (the zero flag clear); the key stays in the buffer.
bool KeyAvailable();
// INT 16h AH=00h: waits for a key and removes it from the buffer.
std::uint16_t ReadKey();
// Puts a key into the BIOS buffer (host side: a key press); false when the buffer is full.
bool PushKey(std::uint16_t code);
// Empties the key buffer; returns how many keys it held.
int FlushKeys();

// --- Text screen and console ------------------------------------------------------------------

// Writes text at the cursor like the BIOS teletype: CR, LF, scrolling; attribute 07h.
void TextWrite(std::string_view text);
void TextSetCursor(int row, int column);
int TextCursorRow();
int TextCursorColumn();
void TextClearToEndOfLine();
// The run-time's clear-screen call: blanks the text window and homes the cursor.
void TextClear();
// Console output: standard output and the text screen.
void ConsoleWrite(std::string_view text);

// --- Heap budget -----------------------------------------------------------------------------

// Counts an allocation of `bytes` against the running part's budget; false when it does not fit.
bool HeapReserve(std::size_t bytes);
void HeapRelease(std::size_t bytes);
// The largest block that could still be allocated.
std::size_t HeapLargestFree();

// --- Files (the DOS file services) ------------------------------------------------------------

// Opens a file of the current directory for reading; the name matches without regard to
// letter case, as on DOS. Returns a handle, or -1. Only a regular file is opened: a name that is
// there as a folder, a FIFO or a device gives -1 at once, and its name there in `notRegular`.
int FileOpen(std::string_view name, std::string* notRegular = nullptr);
// Seeks to an absolute position; false when the position is beyond what can be addressed.
bool FileSeek(int handle, std::int64_t position);
std::int64_t FilePosition(int handle);
std::int64_t FileSize(int handle);
// Reads up to `count` bytes; returns how many were read, or -1 on an error.
std::int64_t FileRead(int handle, void* buffer, std::size_t count);
void FileClose(int handle);

// --- Ending ----------------------------------------------------------------------------------

// DOS terminate (INT 21h AH=4Ch): ends the program with the exit code.
[[noreturn]] void Terminate(int exitCode);

// Appends one line to the trace, when a trace is on ("event args...").
void TraceEvent(std::string_view event, std::string_view args = {});
// Whether a trace is on: events whose arguments cost something to format ask first.
bool Tracing();

}  // namespace machine
