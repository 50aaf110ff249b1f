// The generated entries under test, and a strict reading of their PCX pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"

namespace assets_more {

// The bytes of one registered entry, generated once per test run. Fails the test (and returns
// an empty entry) when no generator has that name.
const assets::Bytes& Entry(std::string_view name);

// Generates the entry again, for the check that generation is deterministic.
assets::Bytes Regenerate(std::string_view name);

struct Colour {
    int r = 0, g = 0, b = 0;  // 6-bit DAC values, as the loader sends them (byte >> 2)
    friend bool operator==(const Colour&, const Colour&) = default;
};
using DacPalette = std::array<Colour, 256>;

// A PCX picture decoded the way the part library's loader reads it, and its header fields.
struct Picture {
    int manufacturer = 0, version = 0, encoding = 0, bitsPerPixel = 0, planes = 0, bytesPerLine = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height
    bool runCrossesLine = false;       // some run went past the end of its scan line
    bool dataEndsEarly = false;
    std::size_t bytesBeforeTrailer = 0;  // image data left unread after the last scan line
    bool zeroRun = false;         // a run code with count 0 (C0h), which the loader reads differently
    int paletteMarker = -1;
    std::array<std::uint8_t, 768> trailer{};  // the 8-bit palette bytes as stored
    DacPalette palette{};

    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture ReadPicture(const assets::Bytes& bytes);

// The engraving's colour maps over a palette: Brighter when `brighter`, else Darker. Each entry
// is the palette index nearest to the colour moved by 8 levels per component (ties: lowest).
std::array<int, 256> ShadeMap(const DacPalette& palette, bool brighter);

}  // namespace assets_more
