// The Gouraud edge walk and span rule shared by the three fillers; the pixel rule is passed in.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine3d/fixed.h"
#include "engine3d/gouraud.h"

namespace engine3d::detail {

// One row of n pixels from column x0 (n >= 1), the shade starting at c and stepping by step.
// Columns are 16-bit: only those that read 0..319 as unsigned 16-bit numbers are written. A row
// has at most 32,768 pixels, so its columns meet 0..319 in one run, found without a per-pixel
// test; the shade is advanced to the run's first pixel as the pixel loop would have done.
template <class PixelRule>
inline void GouraudSpan(std::uint8_t* row, std::int32_t x0, std::int32_t n, Fixed c, Fixed step,
                        PixelRule rule) {
    const std::uint32_t first = static_cast<std::uint16_t>(x0);
    const std::uint32_t skipped = first < kFrameWidth ? 0u : 65536u - first;
    if (skipped >= static_cast<std::uint32_t>(n)) return;
    const std::uint32_t column = (first + skipped) & 0xFFFFu;
    const std::uint32_t count =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(n) - skipped, kFrameWidth - column);
    std::uint32_t shade = static_cast<std::uint32_t>(c) + skipped * static_cast<std::uint32_t>(step);
    std::uint8_t* pixel = row + column;
    for (std::uint32_t k = 0; k < count; ++k) {
        pixel[k] = rule(pixel[k], static_cast<std::uint8_t>(shade >> kFixedShift));
        shade += static_cast<std::uint32_t>(step);
    }
}

// An edge of the triangle: position and shade in 16.16 and their per-row increments.
struct GouraudEdge {
    Fixed x, c, dx, dc;

    void Start(GouraudCorner from, GouraudCorner to, std::int32_t rows) {
        x = ToFixed(from.x);
        c = ToFixed(from.c);
        dx = FixedSlope(from.x, to.x, rows);
        dc = FixedSlope(from.c, to.c, rows);
    }
    void Advance() {
        x = FixedAdd(x, dx);
        c = FixedAdd(c, dc);
    }
};

// Draws `rows` rows from row y between the long edge L and the short edge S.
template <class PixelRule>
inline void GouraudRows(std::uint8_t* frame, std::uint16_t& y, std::int32_t rows, GouraudEdge& L,
                        GouraudEdge& S, PixelRule rule) {
    for (std::int32_t r = 0; r < rows; ++r) {
        if (y < kFrameHeight) {  // a negative row reads as a large unsigned one
            const Fixed d = FixedSub(S.x, L.x);
            const Fixed diff = FixedSub(S.c, L.c);
            if (d > 0) {  // the long edge is on the left
                const std::int32_t n = FixedFloor(d) + 1;
                GouraudSpan(frame + y * kFrameWidth, FixedFloor(L.x), n, L.c, diff / n, rule);
            } else {
                const std::int32_t n = FixedFloor(FixedNeg(d)) + 1;
                if (n > 0) {
                    GouraudSpan(frame + y * kFrameWidth, FixedFloor(S.x), n, S.c,
                                FixedNeg(diff / n), rule);
                }
            }
        }
        L.Advance();
        S.Advance();
        ++y;
    }
}

template <class PixelRule>
void GouraudFill(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2,
                 PixelRule rule) {
    // Top, middle and bottom corner by row (signed comparisons).
    GouraudCorner top, mid, bot;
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
    const std::int32_t h1 = mid.y - top.y;
    const std::int32_t h2 = bot.y - mid.y;
    if (h1 + h2 == 0) return;

    std::uint16_t y = static_cast<std::uint16_t>(top.y);
    GouraudEdge longEdge{}, shortEdge{};
    longEdge.Start(top, bot, h1 + h2);
    if (h1 > 0) {
        shortEdge.Start(top, mid, h1);
        GouraudRows(frame, y, h1, longEdge, shortEdge, rule);
    }
    if (h2 == 0) return;
    shortEdge.Start(mid, bot, h2);  // the long edge carries on where the upper half left it
    GouraudRows(frame, y, h2, longEdge, shortEdge, rule);
}

}  // namespace engine3d::detail
