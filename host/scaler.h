// Scaling the display to an output of any size: how the 4:3 picture sits in it and how each
// source pixel is spread over device pixels. The window and the video recorder share it.
//
// The source is what the display shows: in mode 13h the 320 pixel columns and the pixel rows
// that CRTC register 9 makes visible (each row shown register + 1 of the 400 scan lines), in
// text mode the 640 x 400 dots of the text screen, black while the display is off.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/display.h"

namespace host {

enum class ScaleMode {
    Sharp,         // nearest to the largest whole multiple that fits, then bilinear to the 4:3 area
    PixelPerfect,  // whole multiples only (horizontal k, vertical the whole number nearest 1.2 k)
    Nearest,       // every output pixel takes the source pixel under its centre, 4:3 area
};

std::string_view ScaleModeName(ScaleMode mode);  // "sharp", "pixel-perfect", "nearest"
std::optional<ScaleMode> ParseScaleMode(std::string_view name);

// Where the picture goes in an output of `width` x `height` device pixels for this mode.
struct PictureArea {
    int x, y, width, height;
};

// Draws what `snapshot` shows into `out` (0xAARRGGBB, `width` x `height`, `stride` pixels per
// row), the picture placed as the mode says and black around it.
void ScaleDisplay(const DisplaySnapshot& snapshot, ScaleMode mode, std::uint32_t* out, int width, int height,
                  int stride);

}  // namespace host
