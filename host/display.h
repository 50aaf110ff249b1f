// What the display shows: the machine's video state rendered to a 640 x 400 true-colour image.
//
// The picture is VGA's 400 scan lines by 640 device pixels, whatever the mode: mode 13h shows
// each of its 320 pixels 2 device pixels wide and each pixel row (register 9 + 1) scan lines
// high; 80 x 25 text is 8 x 16 glyphs. Shown at 4:3, these are the proportions of the real screen.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/state.h"

namespace host {

constexpr int kDisplayWidth = 640;
constexpr int kDisplayHeight = 400;  // scan lines
constexpr std::size_t kDisplayPixels = static_cast<std::size_t>(kDisplayWidth) * kDisplayHeight;

// A consistent copy of everything the display reads, taken in one go so that a frame is never
// drawn from two different moments of a running part.
struct DisplaySnapshot {
    std::uint8_t video[machine::kVideoMemorySize];
    std::uint8_t dac[256][3];
    std::uint8_t videoMode;
    bool displayEnabled;
    std::uint8_t crtcMaxScanLine;
    std::uint16_t textCells[machine::kTextRows * machine::kTextColumns];
    std::uint8_t cursorRow;
    std::uint8_t cursorColumn;
};

void TakeSnapshot(const machine::SharedState& state, DisplaySnapshot* snapshot);

// The DAC keeps 6 bits per component; shown with 8, the top bits repeat below: (v << 2) | (v >> 4).
constexpr std::uint8_t DacTo8(std::uint8_t v) {
    v &= 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// DAC register `index` as 0xFFRRGGBB.
std::uint32_t DacColour(const DisplaySnapshot& snapshot, int index);

// The DAC register behind each of the 16 text attribute colours (the attribute controller's
// palette as the BIOS sets it for mode 3).
constexpr std::uint8_t kTextColourRegister[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};

// Renders into `argb`, kDisplayPixels values of 0xAARRGGBB, top scan line first. Mode 13h and
// 80 x 25 text are drawn; with the display off, or in any other mode, the screen is black.
void Render(const DisplaySnapshot& snapshot, std::span<std::uint32_t, kDisplayPixels> argb);

// Takes a snapshot and renders it.
std::vector<std::uint32_t> RenderDisplay(const machine::SharedState& state);

}  // namespace host
