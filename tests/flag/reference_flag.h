// A plain reading of the flag's and the scroller's rules for the tests: the palette, the sine
// table, the grid, its displacement and shading drawn with the reference Gouraud walk, the
// glyph cells, the line feed and the blend. Slow and simple on purpose.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/engine3d/reference_engine.h"
#include "tests/support/whole_run.h"

namespace flagref {

// Registers 0..119: Trunc(63 i / 120) red; 120..240: Trunc(63 (i - 120) / 120) grey;
// 241..255: 58 - 4 (i - 241) on red and green, 63 - 4 (i - 241) on blue.
inline wholerun::Palette Palette() {
    wholerun::Palette pal{};
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        if (i < 120) {
            r = static_cast<int>(std::trunc(63.0 * i / 120.0)), g = 0, b = 0;
        } else if (i <= 240) {
            r = g = b = static_cast<int>(std::trunc(63.0 * (i - 120) / 120.0));
        } else {
            r = g = 58 - 4 * (i - 241), b = 63 - 4 * (i - 241);
        }
        pal[3 * i] = static_cast<std::uint8_t>(r);
        pal[3 * i + 1] = static_cast<std::uint8_t>(g);
        pal[3 * i + 2] = static_cast<std::uint8_t>(b);
    }
    return pal;
}

inline int Sine(int i) {
    return static_cast<int>(std::round(std::sin((i & 255) * M_PI / 128) * 64));
}

// The flag at phase p, on a cleared frame: vertex (i, j) rests at (69 + 7i, 30 + 7j), moves
// right by z = Sine(8j + p) and down by w = Sine(5i + 2p) div 4, and has the depth z + w; quad
// (i, j) is (v, v + 1, v + 27) then (v, v + 26, v + 27), v = 26j + i, shaded
// base + (depth + 128) div 2 with base 120 on quad rows 6..12 and 0 elsewhere.
inline void DrawFlag(std::uint8_t* frame, int p) {
    std::memset(frame, 0, 64000);
    struct Vertex {
        int x, y, z;
    };
    Vertex v[520];
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 26; ++i) {
            const int z = Sine(8 * j + p);
            const int w = Sine(5 * i + 2 * p) / 4;
            v[26 * j + i] = {69 + 7 * i + z, 30 + 7 * j + w, z + w};
        }
    }
    for (int j = 0; j < 19; ++j) {
        const int base = j >= 6 && j <= 12 ? 120 : 0;
        auto corner = [&](int k) {
            return engine3d::GouraudCorner{static_cast<std::int16_t>(v[k].x),
                                           static_cast<std::int16_t>(v[k].y),
                                           static_cast<std::int16_t>(base + (v[k].z + 128) / 2)};
        };
        for (int i = 0; i < 25; ++i) {
            const int k = 26 * j + i;
            reference::Triangle(frame, corner(k), corner(k + 1), corner(k + 27),
                                reference::Pixel::Write);
            reference::Triangle(frame, corner(k), corner(k + 26), corner(k + 27),
                                reference::Pixel::Write);
        }
    }
}

// The scroll buffer with its text and the top 100 rows of the glyph picture.
struct Scroller {
    std::vector<std::uint8_t> glyphs;  // 320 x 100
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> sheet = std::vector<std::uint8_t>(64000, 0);
    std::size_t textPos = 0;
    bool textDone = false;

    // Code c's cell (glyph n = c - 20h at column 16 (n mod 20), row 16 (n div 20)) at (x, y):
    // p + 80 where the glyph pixel p is not 0, else 0; a code below 20h leaves the cell alone.
    void Glyph(int c, int x, int y) {
        if (c < 0x20) return;
        const int n = c - 0x20;
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                const int p = glyphs.at((16 * (n / 20) + j) * 320 + 16 * (n % 20) + i);
                sheet[(y + j) * 320 + x + i] = static_cast<std::uint8_t>(p != 0 ? p + 80 : 0);
            }
        }
    }
    // Rows 16..125 up to 0..109, the next 20 bytes of text into rows 110..125.
    void Feed() {
        for (int row = 0; row < 110; ++row) {
            std::memcpy(&sheet[row * 320], &sheet[(row + 16) * 320], 320);
        }
        for (int k = 0; k < 20; ++k) {
            Glyph(textPos + k < text.size() ? text[textPos + k] : 0, 16 * k, 110);
        }
        textPos += 20;
        if (textPos >= text.size()) textDone = true;
    }
    // Sheet rows fine .. fine + 99 over frame rows 50..149: where t is not 0, the flag's d (less
    // 120 when 120 or more) becomes (d + t) mod 256.
    void Blend(std::uint8_t* frame, int fine) const {
        for (int row = 0; row < 100; ++row) {
            for (int x = 0; x < 320; ++x) {
                const int t = sheet[(fine + row) * 320 + x];
                if (t == 0) continue;
                std::uint8_t& d = frame[(50 + row) * 320 + x];
                const int flag = d >= 120 ? d - 120 : d;
                d = static_cast<std::uint8_t>((flag + t) % 256);
            }
        }
    }
};

}  // namespace flagref
