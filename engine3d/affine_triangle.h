// The affine texture-mapped triangle: the edge walk beside the Gouraud one, and the plain fill on
// top of it (each texel plus a colour offset). The tunnel's face and the member list's logo mesh
// draw with it, each with its own pixel rule.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace engine3d {

// One corner: screen column and row, texel column and row.
struct TexCorner {
    std::int16_t x, y, u, v;
};

// One row of a triangle, already cut to the frame: `count` pixels (at least one) from `out` on,
// the first at texel (u, v) in 16.16, each next one du and dv further on.
struct TexSpan {
    std::uint8_t* out;
    std::int32_t count;
    std::uint32_t u, v, du, dv;
};

// Texel (v >> 16) * 256 + (u >> 16) of a 256-wide texture, mod 65,536.
inline std::uint32_t TexelIndex(std::uint32_t u, std::uint32_t v) {
    return (((v >> 8) & 0xFF00u) + (u >> 16)) & 0xFFFFu;
}

// Walks one triangle over the 320 x 200 frameBuffer: corners ordered by row, a long edge from
// top to bottom and a short edge in two pieces, both in 16.16 fixed point; the bottom corner's
// row is not drawn. Each row's span starts at the left edge (at edge B on a tie) and is handed,
// cut to the frame, to drawSpan(const TexSpan&): nothing outside the frame is ever handed out,
// whatever the corners. The walk lives in this header so that each fill's pixel rule is
// compiled into it.
template <typename SpanRule>
void WalkTexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                     std::uint8_t* frameBuffer, SpanRule&& drawSpan);

// The walk with every pixel of every span taken texel by texel from the 256-wide texture:
// pixel(std::uint8_t& out, std::uint8_t texel) decides what the pixel becomes.
template <typename PixelRule>
void WalkTexels(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                const std::uint8_t* texture, std::uint8_t* frameBuffer, PixelRule pixel);

// Fills one triangle into the 320 x 200 frameBuffer with texels of the 256-wide texture
// (texel (u, v) at (v * 256 + u) mod 65,536) plus colourOffset, mod 256. Texel 0 is drawn like
// any other.
void TexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                 const std::uint8_t* texture, std::int16_t colourOffset, std::uint8_t* frameBuffer);

// --- The walk --------------------------------------------------------------------------------

namespace tex_walk {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// 16.16 values wrap like the 32-bit registers they are; unsigned arithmetic keeps that defined.
inline std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
inline std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return Wrap(std::int64_t{a} - b);
}

// The per-row step from one corner's value to another's, over `rows` rows, truncated toward 0.
inline std::int32_t RowStep(int from, int to, int rows) {
    return Wrap(static_cast<std::int64_t>(to - from) * 65536 / rows);
}

struct Edge {
    std::int32_t x, u, v;
    std::int32_t dx, du, dv;

    Edge(const TexCorner& from, const TexCorner& to, int rows)
        : x(Wrap(std::int64_t{from.x} * 65536)),
          u(Wrap(std::int64_t{from.u} * 65536)),
          v(Wrap(std::int64_t{from.v} * 65536)),
          dx(RowStep(from.x, to.x, rows)),
          du(RowStep(from.u, to.u, rows)),
          dv(RowStep(from.v, to.v, rows)) {}

    // Moves on by `rows` rows at once: the same values as that many single steps.
    void Advance(int rows) {
        x = Wrap(x + std::int64_t{dx} * rows);
        u = Wrap(u + std::int64_t{du} * rows);
        v = Wrap(v + std::int64_t{dv} * rows);
    }
};

// Cuts a row's span to the frame and hands it to the fill's rule.
template <typename SpanRule>
void DrawSpan(const Edge& a, const Edge& b, int row, std::uint8_t* frameBuffer,
              SpanRule& drawSpan) {
    // The span starts at the left edge; on a tie it starts at edge B.
    const std::int32_t w = Sub(b.x, a.x);
    const Edge& start = w > 0 ? a : b;
    const Edge& end = w > 0 ? b : a;
    const std::uint32_t width =
        w > 0 ? static_cast<std::uint32_t>(w) : 0u - static_cast<std::uint32_t>(w);
    // At least one pixel: the integer part of the edge distance plus one.
    const std::int32_t n = static_cast<std::int32_t>(width >> 16) + 1;
    const std::int32_t du = Sub(end.u, start.u) / n;
    const std::int32_t dv = Sub(end.v, start.v) / n;

    std::int32_t column = start.x >> 16;
    std::int32_t last = column + n - 1;
    if (last < 0 || column >= kWidth) return;
    std::uint32_t u = static_cast<std::uint32_t>(start.u);
    std::uint32_t v = static_cast<std::uint32_t>(start.v);
    if (column < 0) {
        // Pixels left of the frame are stepped over, not drawn.
        const std::uint32_t skipped = static_cast<std::uint32_t>(-column);
        u += skipped * static_cast<std::uint32_t>(du);
        v += skipped * static_cast<std::uint32_t>(dv);
        column = 0;
    }
    last = std::min(last, kWidth - 1);
    drawSpan(TexSpan{frameBuffer + row * kWidth + column, last - column + 1, u, v,
                     static_cast<std::uint32_t>(du), static_cast<std::uint32_t>(dv)});
}

// Draws `rows` rows from row y on, both edges stepping once per row; rows outside the frame are
// stepped over. Both edges end `rows` rows further on.
template <typename SpanRule>
void DrawRows(Edge& a, Edge& b, int y, int rows, std::uint8_t* frameBuffer, SpanRule& drawSpan) {
    const int end = y + rows;
    if (y < 0) {
        const int skipped = std::min(rows, -y);
        a.Advance(skipped);
        b.Advance(skipped);
        y += skipped;
    }
    for (; y < end && y < kHeight; ++y) {
        DrawSpan(a, b, y, frameBuffer, drawSpan);
        a.Advance(1);
        b.Advance(1);
    }
    if (y < end) {
        a.Advance(end - y);
        b.Advance(end - y);
    }
}

}  // namespace tex_walk

template <typename SpanRule>
void WalkTexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                     std::uint8_t* frameBuffer, SpanRule&& drawSpan) {
    const TexCorner* top = &a;
    const TexCorner* middle = &b;
    const TexCorner* bottom = &c;
    if (middle->y < top->y) std::swap(top, middle);
    if (bottom->y < middle->y) std::swap(middle, bottom);
    if (middle->y < top->y) std::swap(top, middle);
    const int h1 = middle->y - top->y;
    const int h2 = bottom->y - middle->y;
    if (h1 + h2 == 0) return;

    tex_walk::Edge longEdge(*top, *bottom, h1 + h2);
    if (h1 > 0) {
        tex_walk::Edge upper(*top, *middle, h1);
        tex_walk::DrawRows(longEdge, upper, top->y, h1, frameBuffer, drawSpan);
    }
    if (h2 > 0) {
        tex_walk::Edge lower(*middle, *bottom, h2);
        tex_walk::DrawRows(longEdge, lower, middle->y, h2, frameBuffer, drawSpan);
    }
}

template <typename PixelRule>
void WalkTexels(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                const std::uint8_t* texture, std::uint8_t* frameBuffer, PixelRule pixel) {
    WalkTexTriangle(a, b, c, frameBuffer, [texture, pixel](const TexSpan& span) {
        // Locals: the stores through `out` could alias the captures.
        const std::uint8_t* texels = texture;
        const PixelRule rule = pixel;
        const std::uint32_t du = span.du;
        const std::uint32_t dv = span.dv;
        std::uint32_t u = span.u;
        std::uint32_t v = span.v;
        std::uint8_t* out = span.out;
        const std::int32_t count = span.count;
        for (std::int32_t i = 0; i < count; ++i) {
            rule(out[i], texels[TexelIndex(u, v)]);
            u += du;
            v += dv;
        }
    });
}

}  // namespace engine3d
