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

// A scaler as the user meets it: its name on the command line and in the window's title, and
// what it does in a few words, as --help says it.
struct ScalerEntry {
    ScaleMode mode;
    std::string_view name;
    std::string_view help;
};

// Every scaler, in the order Ctrl+S cycles through them. A new scaler is a row here, its mode
// above and its layout in scaler.cpp; --scale, the title and Ctrl+S take it from this table,
// and the launcher's tests check that --help and the README describe every row.
inline constexpr ScalerEntry kScalers[] = {
    {ScaleMode::Sharp, "sharp", "whole multiples, then a one-pixel blend to 4:3"},
    {ScaleMode::PixelPerfect, "pixel-perfect", "whole multiples only, black borders"},
    {ScaleMode::Nearest, "nearest", "stretched"},
};

std::string_view ScaleModeName(ScaleMode mode);
std::optional<ScaleMode> ParseScaleMode(std::string_view name);
ScaleMode NextScaleMode(ScaleMode mode);  // the next row of kScalers, after the last the first

// Where the picture goes in an output of `width` x `height` device pixels for this mode.
//
// sharp: the largest 4:3 area that fits, centred. Nearest-neighbour to the largest whole
//   multiple of the source that fits and bilinear from there to the area come to this: inside
//   each source pixel the output is flat, and each pixel edge falls in one device pixel, which
//   takes both sides in proportion to its share of it. Where the area is a whole multiple
//   every source pixel is a block of identical device pixels (1600 x 1200: 5 x 6 a mode 13h
//   pixel). On an axis smaller than the source, plain bilinear.
// pixel-perfect: k device pixels a source pixel across and m, the whole number nearest 1.2 k,
//   down every two scan lines in mode 13h (a text dot row: m), the largest k that fits,
//   centred. The picture keeps its size when register 9 changes, as a CRT's does: a pixel row
//   of n scan lines is n m / 2 device rows, a whole block where that is a whole number, else
//   each device row shows the row under its centre. Where not even k = 1 fits, as sharp.
// nearest: the largest 4:3 area with even scan lines where cheap (Area43), each device pixel
//   the dot under its centre.
struct PictureArea {
    int x, y, width, height;
};

// The largest 4:3 area that fits, centred. With `evenScanLines` its height snaps down to a
// whole number of device rows per scan line when that costs at most an eighth of the height.
PictureArea Area43(int width, int height, bool evenScanLines);

PictureArea PlacePicture(const DisplaySnapshot& snapshot, ScaleMode mode, int width, int height);

// How an output pixel's four bytes lie in memory.
enum class PixelOrder {
    Argb,  // 0xAARRGGBB words: the window's textures and the recorder's frames
    Rgba,  // red, green, blue, alpha bytes, as a canvas takes them (0xAABBGGRR words here)
};

// Draws what `snapshot` shows into `out` (`width` x `height`, `stride` pixels per row, each in
// `order`), the picture placed as the mode says and black around it. Safe to call from several
// threads at once; each thread keeps the tables of its last output size.
void ScaleDisplay(const DisplaySnapshot& snapshot, ScaleMode mode, std::uint32_t* out, int width,
                  int height, int stride, PixelOrder order = PixelOrder::Argb);

}  // namespace host
