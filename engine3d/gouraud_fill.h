// The Gouraud edge walk and span rule shared by the three fillers; the pixel rule is passed in.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine3d/fixed.h"
#include "engine3d/gouraud.h"

namespace engine3d::detail {

// count pixels from p, the shade starting at c (16.16) and stepping by d; each pixel receives
// bits 16..23 of its shade through the rule. Short runs (most rows of an object) step the
// shade by additions; long ones use c + k * d, which wraps exactly like k additions of d and
// lets the loop vectorise.
template <class PixelRule>
inline void GouraudPixels(std::uint8_t* p, std::uint32_t count, std::uint32_t c, std::uint32_t d,
                          PixelRule rule) {
    if (count < 16) {
        for (std::uint8_t* end = p + count; p != end; ++p, c += d) {
            *p = rule(*p, static_cast<std::uint8_t>(c >> kFixedShift));
        }
        return;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        p[k] = rule(p[k], static_cast<std::uint8_t>((c + k * d) >> kFixedShift));
    }
}

// One row of n pixels from column x0 (n >= 1), the shade starting at c and stepping by step.
// Columns are 16-bit: only those that read 0..319 as unsigned 16-bit numbers are written. A row
// has at most 32,768 pixels, so its columns meet 0..319 in one run, found without a per-pixel
// test; the shade is advanced to the run's first pixel as the pixel loop would have done.
template <class PixelRule>
inline void GouraudSpanClipped(std::uint8_t* row, std::int32_t x0, std::int32_t n, Fixed c,
                               Fixed step, PixelRule rule) {
    const std::uint32_t first = static_cast<std::uint16_t>(x0);
    const std::uint32_t skipped = first < kFrameWidth ? 0u : 65536u - first;
    if (skipped >= static_cast<std::uint32_t>(n)) return;
    const std::uint32_t column = (first + skipped) & 0xFFFFu;
    const std::uint32_t count =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(n) - skipped, kFrameWidth - column);
    const std::uint32_t d = static_cast<std::uint32_t>(step);
    GouraudPixels(row + column, count, static_cast<std::uint32_t>(c) + skipped * d, d, rule);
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

// Both edges and the row between them. Held by value: the frame's bytes may alias anything the
// fillers reach through a reference, so the edge walk keeps its state in locals of its own.
struct GouraudWalk {
    GouraudEdge L;    // the long edge, top to bottom corner
    GouraudEdge S;    // the short edge, top to middle, then middle to bottom corner
    std::uint16_t y;  // the current row, 16-bit
};

// Draws `rows` rows of the walk and returns it advanced past them. Unclipped, the caller has
// made sure that every row and column of the triangle lies on the screen.
template <bool kClipped, class PixelRule>
inline GouraudWalk GouraudRows(std::uint8_t* frame, GouraudWalk w, std::int32_t rows,
                               PixelRule rule) {
    Fixed xL = w.L.x, cL = w.L.c, xS = w.S.x, cS = w.S.c;
    const Fixed dxL = w.L.dx, dcL = w.L.dc, dxS = w.S.dx, dcS = w.S.dc;
    std::uint16_t y = w.y;
    for (std::int32_t r = 0; r < rows; ++r, ++y) {
        const Fixed d = FixedSub(xS, xL);
        const Fixed diff = FixedSub(cS, cL);
        // D > 0: the long edge is on the left and the row starts there; otherwise (D = 0
        // included) it starts on the short edge and the shade steps the other way.
        const bool longLeft = d > 0;
        const Fixed start = longLeft ? xL : xS;
        const Fixed c = longLeft ? cL : cS;
        const std::int32_t n = FixedFloor(longLeft ? d : FixedNeg(d)) + 1;
        if constexpr (kClipped) {
            // A negative row reads as a large unsigned one; n < 1 only when D wrapped.
            if (y < kFrameHeight && n > 0) {
                const Fixed q = DivTrunc(diff, n);
                GouraudSpanClipped(frame + y * kFrameWidth, FixedFloor(start), n, c,
                                   longLeft ? q : FixedNeg(q), rule);
            }
        } else {
            const Fixed q = DivTrunc(diff, n);
            GouraudPixels(frame + y * kFrameWidth + FixedFloor(start),
                          static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(c),
                          static_cast<std::uint32_t>(longLeft ? q : FixedNeg(q)), rule);
        }
        xL = FixedAdd(xL, dxL);
        cL = FixedAdd(cL, dcL);
        xS = FixedAdd(xS, dxS);
        cS = FixedAdd(cS, dcS);
    }
    w.L.x = xL;
    w.L.c = cL;
    w.S.x = xS;
    w.S.c = cS;
    w.y = y;
    return w;
}

// Whether every row and column the triangle covers lies on the screen: corners in columns
// 0..319 and rows 0..200 (the bottom row is not drawn). Edges run between their corners without
// overshooting (their steps are truncated toward zero), and a span ends at or before the floor
// of its right edge, so such a triangle needs no clipping.
inline bool GouraudOnScreen(GouraudCorner a, GouraudCorner b, GouraudCorner c) {
    const auto inside = [](GouraudCorner p) {
        return static_cast<std::uint16_t>(p.x) < kFrameWidth &&
               static_cast<std::uint16_t>(p.y) <= kFrameHeight;
    };
    return inside(a) && inside(b) && inside(c);
}

template <bool kClipped, class PixelRule>
inline void GouraudHalves(std::uint8_t* frame, GouraudCorner top, GouraudCorner mid,
                          GouraudCorner bot, std::int32_t h1, std::int32_t h2, PixelRule rule) {
    GouraudWalk w{};
    w.y = static_cast<std::uint16_t>(top.y);
    w.L.Start(top, bot, h1 + h2);
    if (h1 > 0) {
        w.S.Start(top, mid, h1);
        w = GouraudRows<kClipped>(frame, w, h1, rule);
    }
    if (h2 == 0) return;
    w.S.Start(mid, bot, h2);  // the long edge carries on where the upper half left it
    GouraudRows<kClipped>(frame, w, h2, rule);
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

    if (GouraudOnScreen(top, mid, bot)) {
        GouraudHalves<false>(frame, top, mid, bot, h1, h2, rule);
    } else {
        GouraudHalves<true>(frame, top, mid, bot, h1, h2, rule);
    }
}

}  // namespace engine3d::detail
