// PCX pictures as the show stores them: version 5, 8 bits per pixel, one plane, run-length
// encoded, with the 769-byte palette trailer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/asset.h"

namespace assets {

// One colour register as the DAC holds it: 6 bits per component, 0..63.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
using Palette = std::array<Rgb, 256>;

// An 8-bit indexed picture, rows top to bottom, width bytes per row.
struct Indexed {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height
    Palette palette{};                 // 6-bit DAC values

    Indexed() = default;
    Indexed(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Encodes a picture. The header says version 5, RLE, 8 bits per pixel, one plane and
// bytes per line = width (the show's pictures are all 320 wide). Runs hold at most 63 pixels
// and never cross a row; a single pixel below C0h is written as itself, one of C0h or above as
// a run of 1. The trailer is 0Ch and 768 bytes of 8-bit RGB, each DAC value shifted left by 2,
// so that the loader's shift right by 2 gives back exactly the 6-bit value.
// Throws std::invalid_argument for an empty or odd-sized picture or a component above 63.
Bytes WritePcx(int width, int height, const std::vector<std::uint8_t>& pixels,
               const Palette& palette);
inline Bytes WritePcx(const Indexed& image) {
    return WritePcx(image.width, image.height, image.pixels, image.palette);
}

// Decodes a PCX written by WritePcx (or any 8-bit single-plane one): the pixels and the
// palette trailer turned back into 6-bit values. Throws std::runtime_error when the bytes are
// not such a picture. Used by the contact sheet and the checks on the generated entries.
Indexed ReadPcx(const Bytes& bytes);

}  // namespace assets
