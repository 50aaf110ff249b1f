// A plain reading of the member list's rules for the tests: the colour maps, the engraving pass
// by pass, the page, the morph step and the masked texture fill. Slow and simple on purpose.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "tests/support/whole_run.h"

namespace memberref {

struct Shades {
    std::uint8_t darker[256];
    std::uint8_t brighter[256];
};

// For colour c: its components 8 down (darker) or up (brighter), clamped to 0..63, and the
// palette entry at the smallest squared distance, the lowest on a tie.
inline Shades ShadeMaps(const wholerun::Palette& pal) {
    Shades s{};
    for (int c = 0; c < 256; ++c) {
        for (int shift : {-8, 8}) {
            int want[3];
            for (int k = 0; k < 3; ++k) want[k] = std::clamp(pal[3 * c + k] + shift, 0, 63);
            int best = 1000, result = -1;
            for (int i = 0; i < 256; ++i) {
                int d = 0;
                for (int k = 0; k < 3; ++k)
                    d += (want[k] - pal[3 * i + k]) * (want[k] - pal[3 * i + k]);
                if (d < best) best = d, result = i;
            }
            (shift < 0 ? s.darker : s.brighter)[c] = static_cast<std::uint8_t>(result);
        }
    }
    return s;
}

// Engraves `text` with `passes` passes: X 1000 centres it (X = 154 - 4L), X above 2000 ends it
// at X - 2000 + 6 (X = X - 2000 - 8L); character i (from 0) owns the cell at column X + 7 + 8i,
// row Y. Each pass over each character in turn: an ink pixel one step up the brighter map, a
// pixel whose left neighbour or upper neighbour in the cell is ink one step down the darker
// map. Blanks are skipped.
inline void Engrave(std::uint8_t* frame, const wholerun::Bytes& font, const Shades& shades,
                    std::string_view text, int x, int y, int passes) {
    const int length = static_cast<int>(text.size());
    if (x == 1000) {
        x = 154 - 4 * length;
    } else if (x > 2000) {
        x = x - 2000 - 8 * length;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < length; ++i) {
            int code = static_cast<unsigned char>(text[i]);
            if (code == ' ') continue;
            if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
            ASSERT_TRUE(code >= 0x21 && code <= 0x60) << "no glyph for '" << text[i] << "'";
            const std::uint8_t* glyph = &font[8 * (code - 0x21)];
            for (int r = 0; r < 8; ++r) {
                for (int b = 7; b >= 0; --b) {
                    std::uint8_t& pixel = frame[(y + r) * 320 + x + 7 + 8 * i + 7 - b];
                    const bool ink = (glyph[r] >> b) & 1;
                    const bool left = b < 7 && ((glyph[r] >> (b + 1)) & 1);
                    const bool above = r > 0 && ((glyph[r - 1] >> b) & 1);
                    if (ink) {
                        pixel = shades.brighter[pixel];
                    } else if (left || above) {
                        pixel = shades.darker[pixel];
                    }
                }
            }
        }
    }
}

struct Point {
    std::int16_t x, y;
};
using Points = std::array<Point, 150>;  // point k: mesh row k / 15, column k % 15

// One morph step: per axis +2 while below the target, then -2 while above it; true when every
// point was within one pixel of its target, per axis, before the step.
inline bool StepMesh(Points& pos, const Points& target) {
    bool arrived = true;
    for (int k = 0; k < 150; ++k) {
        auto step = [&](std::int16_t& p, std::int16_t t) {
            if (p < t - 1 || p > t + 1) arrived = false;
            if (p < t) p = static_cast<std::int16_t>(p + 2);
            if (p > t) p = static_cast<std::int16_t>(p - 2);
        };
        step(pos[k].x, target[k].x);
        step(pos[k].y, target[k].y);
    }
    return arrived;
}

struct Corner {
    int x, y, u, v;
};

// The affine textured fill with texel 0 left out: corners ordered by row (as the Gouraud
// walk orders them), a long edge top to bottom and a short one top to middle, then middle to
// bottom, x, u and v in 16.16 with steps (difference * 65536) / rows; rows top .. bottom - 1;
// a row's span from the left edge's floor over (distance >> 16) + 1 pixels, u and v stepping by
// (far - near) / n; texel ((v >> 16) * 256 + (u >> 16)) mod 65,536.
inline void MaskedTexTriangle(std::uint8_t* frame, const std::uint8_t* texture, Corner p0,
                              Corner p1, Corner p2) {
    Corner top, mid, bot;
    if (p0.y >= p1.y) {
        if (p0.y >= p2.y) {
            if (p1.y >= p2.y) {
                top = p2, mid = p1, bot = p0;
            } else {
                top = p1, mid = p2, bot = p0;
            }
        } else {
            top = p1, mid = p0, bot = p2;
        }
    } else if (p1.y >= p2.y) {
        if (p0.y >= p2.y) {
            top = p2, mid = p0, bot = p1;
        } else {
            top = p0, mid = p2, bot = p1;
        }
    } else {
        top = p0, mid = p1, bot = p2;
    }
    const int h1 = mid.y - top.y, h2 = bot.y - mid.y;
    if (h1 + h2 == 0) return;
    struct Edge {
        std::int32_t x, u, v, dx, du, dv;
    };
    auto edge = [](Corner from, Corner to, int rows) {
        auto slope = [rows](int a, int b) {
            return static_cast<std::int32_t>((b - a) * 65536LL / rows);
        };
        return Edge{from.x * 65536,      from.u * 65536,      from.v * 65536,
                    slope(from.x, to.x), slope(from.u, to.u), slope(from.v, to.v)};
    };
    Edge a = edge(top, bot, h1 + h2);
    Edge b{};
    int y = top.y;
    auto row = [&] {
        const Edge* start = &a;
        const Edge* end = &b;
        std::int32_t w = b.x - a.x;
        if (w <= 0) start = &b, end = &a, w = -w;
        const std::int32_t n = (w >> 16) + 1;
        const std::int32_t du = (end->u - start->u) / n, dv = (end->v - start->v) / n;
        std::int32_t u = start->u, v = start->v;
        for (std::int32_t k = 0; k < n; ++k) {
            const int column = (start->x >> 16) + k;
            const std::uint8_t texel = texture[((v >> 16) * 256 + (u >> 16)) & 0xFFFF];
            if (y >= 0 && y < 200 && column >= 0 && column < 320 && texel != 0) {
                frame[y * 320 + column] = texel;
            }
            u += du, v += dv;
        }
        for (Edge* e : {&a, &b}) e->x += e->dx, e->u += e->du, e->v += e->dv;
        ++y;
    };
    if (h1 > 0) {
        b = edge(top, mid, h1);
        for (int r = 0; r < h1; ++r) row();
    }
    if (h2 > 0) {
        b = edge(mid, bot, h2);
        for (int r = 0; r < h2; ++r) row();
    }
}

// The mesh's 126 quads, row by row, each as (v, v + 1, v + 16) then (v, v + 15, v + 16), with
// the points' screen positions and texel column 17 * column, row 5 * row + offset.
inline void DrawMesh(std::uint8_t* frame, const std::uint8_t* texture, const Points& pos,
                     int offset) {
    auto corner = [&](int k) {
        return Corner{pos[k].x, pos[k].y, 17 * (k % 15), 5 * (k / 15) + offset};
    };
    for (int q = 0; q < 126; ++q) {
        const int v = 15 * (q / 14) + q % 14;
        MaskedTexTriangle(frame, texture, corner(v), corner(v + 1), corner(v + 16));
        MaskedTexTriangle(frame, texture, corner(v), corner(v + 15), corner(v + 16));
    }
}

}  // namespace memberref
