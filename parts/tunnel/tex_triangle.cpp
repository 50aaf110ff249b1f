// The edge walk of the affine texture-mapped triangle, and the tunnel face's fill on it.
#include "parts/tunnel/tex_triangle.h"

#include <algorithm>
#include <utility>

namespace tunnel {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// 16.16 values wrap like the 32-bit registers they are; unsigned arithmetic keeps that defined.
std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) { return Wrap(std::int64_t{a} - b); }

// The per-row step from one corner's value to another's, over `rows` rows, truncated toward 0.
std::int32_t RowStep(int from, int to, int rows) {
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
void DrawSpan(const Edge& a, const Edge& b, int row, std::uint8_t* frameBuffer, SpanRule drawSpan,
              const void* rule) {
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
    const TexSpan span{frameBuffer + row * kWidth + column, last - column + 1, u, v,
                       static_cast<std::uint32_t>(du), static_cast<std::uint32_t>(dv)};
    drawSpan(span, rule);
}

// Draws `rows` rows from row y on, both edges stepping once per row; rows outside the frame are
// stepped over. Both edges end `rows` rows further on.
void DrawRows(Edge& a, Edge& b, int y, int rows, std::uint8_t* frameBuffer, SpanRule drawSpan,
              const void* rule) {
    const int end = y + rows;
    if (y < 0) {
        const int skipped = std::min(rows, -y);
        a.Advance(skipped);
        b.Advance(skipped);
        y += skipped;
    }
    for (; y < end && y < kHeight; ++y) {
        DrawSpan(a, b, y, frameBuffer, drawSpan, rule);
        a.Advance(1);
        b.Advance(1);
    }
    if (y < end) {
        a.Advance(end - y);
        b.Advance(end - y);
    }
}

// The tunnel face's pixels: every texel plus the colour offset, texel 0 included.
struct Texturing {
    const std::uint8_t* texture;
    std::uint8_t colourOffset;  // added mod 256
};

void OffsetSpan(const TexSpan& span, const void* rule) {
    const Texturing& t = *static_cast<const Texturing*>(rule);
    std::uint32_t u = span.u;
    std::uint32_t v = span.v;
    for (std::int32_t i = 0; i < span.count; ++i) {
        span.out[i] = static_cast<std::uint8_t>(t.texture[TexelIndex(u, v)] + t.colourOffset);
        u += span.du;
        v += span.dv;
    }
}

}  // namespace

void WalkTexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                     std::uint8_t* frameBuffer, SpanRule drawSpan, const void* rule) {
    const TexCorner* top = &a;
    const TexCorner* middle = &b;
    const TexCorner* bottom = &c;
    if (middle->y < top->y) std::swap(top, middle);
    if (bottom->y < middle->y) std::swap(middle, bottom);
    if (middle->y < top->y) std::swap(top, middle);
    const int h1 = middle->y - top->y;
    const int h2 = bottom->y - middle->y;
    if (h1 + h2 == 0) return;

    Edge longEdge(*top, *bottom, h1 + h2);
    if (h1 > 0) {
        Edge upper(*top, *middle, h1);
        DrawRows(longEdge, upper, top->y, h1, frameBuffer, drawSpan, rule);
    }
    if (h2 > 0) {
        Edge lower(*middle, *bottom, h2);
        DrawRows(longEdge, lower, middle->y, h2, frameBuffer, drawSpan, rule);
    }
}

void TexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                 const std::uint8_t* texture, std::int16_t colourOffset,
                 std::uint8_t* frameBuffer) {
    const Texturing t{texture, static_cast<std::uint8_t>(colourOffset)};
    WalkTexTriangle(a, b, c, frameBuffer, OffsetSpan, &t);
}

}  // namespace tunnel
