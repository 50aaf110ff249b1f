// Mode set, retrace wait, whole-frame clears and copies, pixel access, the DAC palette routines,
// the fade to black, display blanking, the library variables and the library's start-up.
//
// A frame buffer is 64,000 bytes in the Screen's layout: 320 x 200, rows of 320 bytes, top row
// first. These routines never allocate or check the buffers they are given.
#pragma once

#include <cstdint>

namespace partlib {

// --- Library variables (InitLibrary sets their initial values) ---------------------------------

extern std::uint8_t QuietLoad;    // 1: LoadPcx shows no progress text and makes no pauses
extern std::uint8_t SkipPalette;  // 0: LoadPcx sends the picture's palette to the DAC
extern std::int16_t FadeSteps;    // 200: FadeOut runs FadeSteps + 1 frames
extern std::uint16_t RowWidth;    // 320: LoadPcx's destination stride and column clip
extern std::int32_t EntryEnd;     // set by LoadPcx: the container offset just past its entry

// Attaches the machine that the launcher handed over (a process that already has one keeps
// it) and sets the library variables to their initial values. A part's main calls it first.
void InitLibrary();

// --- Video ---------------------------------------------------------------------------------

void SetMode13();    // 320 x 200, 256 colours
void WaitRetrace();  // returns at the start of the next vertical retrace
void ScreenOff();    // display refresh off: screen blank, video memory and registers kept
void ScreenOn();     // display refresh on

// --- Whole frames: always exactly 64,000 bytes -------------------------------------------------

void ClearScreen();
void ClearBuffer(std::uint8_t* buf);
void CopyToScreen(const std::uint8_t* src);
void CopyFromScreen(std::uint8_t* dest);
void CopyBuffer(const std::uint8_t* src, std::uint8_t* dest);

// Buf[Y * 320 + X], whatever RowWidth holds; no bounds are checked.
void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t color, std::uint8_t* buf);
std::uint8_t GetPixel(std::uint16_t x, std::uint16_t y, const std::uint8_t* buf);

// --- Palette: 3 bytes (R, G, B, 0-63) per register, registers ascending ------------------------

void SetColor(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Reads (writes) Count registers from Start: 3 * Count bytes in one block transfer.
void GetPalette(std::uint8_t start, std::uint16_t count, std::uint8_t* pal);
void SetPalette(std::uint8_t start, std::uint16_t count, const std::uint8_t* pal);
void BlackPalette();  // SetColor(i, 0, 0, 0) for every register
// Fades the DAC's current colours to black in FadeSteps + 1 frames: for s = FadeSteps down to
// 0, WaitRetrace, then SetColor(i, round(c * s / FadeSteps)) per component c (nearest, halves
// to even). The first frame rewrites the palette unchanged, the last one is black.
void FadeOut();

}  // namespace partlib
