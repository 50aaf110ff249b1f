// The recorder's pictures: the colour conversion for the shared video (whether a retrace shows
// the same picture as the one before is host/display.h's SamePicture).
//
// The shared video is yuv420p with BT.709's matrix in the limited range (16-235 for Y, 16-240
// for Cb and Cr), the sRGB primaries and transfer. Its chroma is taken from the picture after
// upscaling: each 2 x 2 block of output pixels gets the mean of their colours, so that a colour
// edge spreads over at most one output pixel and stays on the pixel edge of the display.
#pragma once

#include <cstdint>

#include "host/display.h"

namespace host {

struct Yuv {
    std::uint8_t y, cb, cr;
};

// One 0xAARRGGBB colour (alpha ignored) in BT.709, limited range, each value rounded.
Yuv RgbToYuv(std::uint32_t argb);

// Converts `argb` (0xAARRGGBB, `width` x `height`, `stride` pixels a row; width and height even)
// into the Y, Cb and Cr planes of yuv420p with their line sizes in bytes. A pair of rows equal
// to the pair above is copied from the planes already written, which keeps an upscaled picture
// cheap: at 1600 x 1200 a mode 13h pixel row is six output rows, three pairs.
void ArgbToYuv420(const std::uint32_t* argb, int width, int height, int stride,
                  std::uint8_t* const planes[3], const int lineSizes[3]);

}  // namespace host
