// What the display shows: the machine's video state rendered to a 640 x 400 true-colour image.
//
// The picture is VGA's 400 scan lines by 640 device pixels, whatever the mode: mode 13h shows
// each of its 320 pixels 2 device pixels wide and each pixel row ScanLinesPerRow(register 9)
// scan lines high; 80 x 25 text is 8 x 16 glyphs. Shown at 4:3, these are the proportions of the
// real screen.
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

// What the display shows: black while the display is off and in any mode but these two, mode
// 13h's pixel rows through the DAC, or the 80 x 25 text screen.
enum class DisplayContent { Black, Graphics, Text };
DisplayContent ShownContent(const DisplaySnapshot& snapshot);

// Mode 13h's pixel rows that reach the screen: each lasts ScanLinesPerRow(register 9) of the 400
// scan lines, the last one perhaps cut short; past the end of video memory they wrap to its start.
int ShownPixelRows(const DisplaySnapshot& snapshot);

// Whether the two show the same picture: both black, or the same content from the same bytes of
// what that content reads. Mode 13h: the DAC, the scan lines per row and the video memory its
// shown rows cover. Text: the cells (but the blink bit, which is not shown), the 16 attribute
// colours' DAC registers and the cursor where it is on the screen.
bool SamePicture(const DisplaySnapshot& a, const DisplaySnapshot& b);

// The DAC keeps 6 bits per component; shown with 8, the top bits repeat below: (v << 2) | (v >> 4).
constexpr std::uint8_t DacTo8(std::uint8_t v) {
    v &= 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// DAC register `index` as 0xFFRRGGBB.
std::uint32_t DacColour(const DisplaySnapshot& snapshot, int index);

// Renders into `argb`, kDisplayPixels values of 0xAARRGGBB, top scan line first. Mode 13h and
// 80 x 25 text are drawn; with the display off, or in any other mode, the screen is black.
void Render(const DisplaySnapshot& snapshot, std::span<std::uint32_t, kDisplayPixels> argb);

// Takes a snapshot and renders it.
std::vector<std::uint32_t> RenderDisplay(const machine::SharedState& state);

}  // namespace host
