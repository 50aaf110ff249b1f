// A strict reading of PCX pictures, decoding them the way the part library's loader does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/asset.h"

namespace assets_test {

struct Colour {
    int r = 0, g = 0, b = 0;  // 6-bit, as the loader sends the trailer to the DAC (byte >> 2)
    friend bool operator==(const Colour&, const Colour&) = default;
};
using DacPalette = std::array<Colour, 256>;

// A PCX entry decoded as the loader decodes it, its header fields, and what a strict reading
// finds wrong on the way.
struct Pcx {
    int manufacturer = 0, version = 0, encoding = 0, bitsPerPixel = 0, planes = 0, bytesPerLine = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height
    bool runCrossesLine = false;       // some run went past the end of its scan line
    bool zeroRun = false;  // a run code with count 0 (C0h), which the loader reads differently
    bool dataEndsEarly = false;
    std::size_t bytesBeforeTrailer = 0;  // image data left unread after the last scan line
    int paletteMarker = -1;
    std::array<std::uint8_t, 768> trailer{};  // the palette bytes as stored
    DacPalette palette{};

    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Pcx ReadPcx(const assets::Bytes& bytes);

// The picture as the loader expects it: version 5, run-length encoded, one 8-bit plane of 320
// bytes a line, `width` x `height`, runs within their line and never of count 0, the image
// data ending where the 0Ch marker and the palette trailer begin, every trailer byte a 6-bit
// value shifted left by 2. Each fault is a test failure.
void ExpectLoaderFormat(const Pcx& p, int width, int height);

}  // namespace assets_test
