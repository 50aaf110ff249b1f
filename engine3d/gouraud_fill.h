// The Gouraud edge walk and span rule shared by the three fillers; the pixel rule is passed in.
//
// Two walks give the same bytes. Triangles whose corners lie on the screen above row 200 (all
// but a few of an object's) go four rows at a time through SSE2 vectors, one row per 32-bit
// lane: edges, spans, the row's division and its first eight pixels, which are written by
// reading the eight bytes from the row's first pixel and writing them back with the span's
// bytes changed (with AVX2, gouraud_fill_avx2.h, eight rows and sixteen bytes). The other
// triangles take the plain walk row by row with its guards.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine3d/fixed.h"
#include "engine3d/gouraud.h"
#include "engine3d/vector_truncate.h"

namespace engine3d::detail {

// ---------------------------------------------------------------------------------------------
// Pixel rules. Each writes a shade byte over an old one, alone or sixteen at a time.

struct WriteShade {
    std::uint8_t operator()(std::uint8_t, std::uint8_t shade) const { return shade; }
    __m128i operator()(__m128i, __m128i shades) const { return shades; }
};

struct AddShadeSaturated {
    std::uint8_t operator()(std::uint8_t old, std::uint8_t shade) const {
        const unsigned sum = unsigned{old} + shade;  // a carry out of 8 bits saturates
        return static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
    }
    __m128i operator()(__m128i old, __m128i shades) const { return _mm_adds_epu8(old, shades); }
};

// ---------------------------------------------------------------------------------------------
// The plain walk.

// count pixels from p, the shade starting at c (16.16) and stepping by d; each pixel receives
// bits 16..23 of its shade through the rule. Short runs step the shade by additions; long ones
// use c + k * d, which wraps exactly like k additions of d and lets the loop vectorise.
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

// ---------------------------------------------------------------------------------------------
// The walk four rows at a time.

// kFirstBytes[n]: eight bytes, the first min(n, 8) of them 0xFF.
alignas(16) inline constexpr std::uint8_t kFirstBytes[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0xFF, 0, 0, 0, 0, 0, 0, 0},
    {0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
    {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
    {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};
// kFirst16[16 - n] .. : sixteen bytes, the first n of them 0xFF (read from offset 16 - n).
alignas(16) inline constexpr std::uint8_t kFirst16[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

// kEdgeScale[rows] = (1 + 2^-40) / rows in double precision, for 1 <= rows < 200.
inline constexpr auto kEdgeScale = [] {
    std::array<double, kFrameHeight> scale{};
    for (int rows = 1; rows < kFrameHeight; ++rows) scale[rows] = (1.0 + 0x1p-40) / rows;
    return scale;
}();

// a div rows in the two low lanes of num (each a = v * 65536 with v a 16-bit number; 1 <= rows
// < 200), as the product a * kEdgeScale[rows] truncated: a multiplication where a division would
// hold up every triangle's start. Exact: the product is |a / rows| times a factor between 1 and
// 1 + 2^-39.9 (2^-40 and two roundings of at most 2^-53 each), never below the quotient and
// above it by at most 2^31 / rows * 2^-39.9 < 1 / rows, while a quotient that is not a whole
// number lies at least 1 / rows below the next whole number away from zero.
inline __m128i EdgeSlopes(__m128i num, std::int32_t rows) {
    return TruncateLanes(_mm_mul_pd(_mm_cvtepi32_pd(num), _mm_set1_pd(kEdgeScale[rows])));
}

inline __m128i Blend(__m128i old, __m128i fresh, __m128i mask) {
    return _mm_xor_si128(old, _mm_and_si128(_mm_xor_si128(old, fresh), mask));
}

// Byte 2 (bits 16..23) of every lane of v0..v3, four lanes each, as bytes 0..3 of each lane:
// lane r receives v0[r], v1[r], v2[r], v3[r].
inline __m128i ShadeBytes(__m128i v0, __m128i v1, __m128i v2, __m128i v3) {
    const __m128i byte0 = _mm_set1_epi32(0xFF), byte2 = _mm_set1_epi32(0xFF0000);
    const __m128i b0 = _mm_and_si128(_mm_srli_epi32(v0, 16), byte0);
    const __m128i b1 = _mm_and_si128(_mm_srli_epi32(v1, 8), _mm_set1_epi32(0xFF00));
    const __m128i b2 = _mm_and_si128(v2, byte2);
    const __m128i b3 =
        _mm_and_si128(_mm_slli_epi32(v3, 8), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3));
}

// count (>= 1) pixels from p along one row, the shade starting at c and stepping by d, sixteen
// at a time: c + k * d wraps exactly like k additions. The 16 bytes from p + 16 * (chunks - 1)
// must lie in the frame.
template <class PixelRule>
inline void GouraudWide(std::uint8_t* p, std::int32_t count, std::uint32_t c, std::uint32_t d,
                        PixelRule rule) {
    const __m128i step = _mm_set1_epi32(static_cast<int>(d));
    const __m128i step2 = _mm_add_epi32(step, step);
    // c + (0, 2, 4, 6) d and c + (1, 3, 5, 7) d: the bytes of their lanes interleave in order.
    __m128i even = _mm_add_epi32(
        _mm_set1_epi32(static_cast<int>(c)),
        _mm_add_epi32(_mm_slli_si128(step2, 4),
                      _mm_add_epi32(_mm_slli_si128(step2, 8), _mm_slli_si128(step2, 12))));
    const __m128i step8 = _mm_slli_epi32(step, 3), step16 = _mm_slli_epi32(step, 4);
    const __m128i low = _mm_set1_epi32(0xFF), high = _mm_set1_epi32(0xFF0000);
    for (;;) {
        const __m128i odd = _mm_add_epi32(even, step);
        const __m128i even8 = _mm_add_epi32(even, step8), odd8 = _mm_add_epi32(odd, step8);
        const __m128i first =
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(even, 16), low), _mm_and_si128(odd, high));
        const __m128i second =
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(even8, 16), low), _mm_and_si128(odd8, high));
        const __m128i shades = _mm_packus_epi16(first, second);
        __m128i* at = reinterpret_cast<__m128i*>(p);
        const __m128i old = _mm_loadu_si128(at);
        if (count >= 16) {
            _mm_storeu_si128(at, rule(old, shades));
            if (count == 16) return;
        } else {
            const __m128i mask =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirst16 + 16 - count));
            _mm_storeu_si128(at, Blend(old, rule(old, shades), mask));
            return;
        }
        p += 16;
        count -= 16;
        even = _mm_add_epi32(even, step16);
    }
}

// Where the rows of a group of four write: their offsets from the group's first line and how
// many of their first eight bytes they take. Rows past the triangle's last (only in its last
// group) write their first eight bytes back unchanged into a spare line.
struct RowTargets {
    std::uint8_t* at[4];
    const std::uint8_t* mask[4];
};

template <bool kLast>
inline RowTargets GouraudTargets(std::uint8_t* line, __m128i start, __m128i n, std::int32_t left,
                                 std::uint8_t* spare) {
    const __m128i lines = _mm_setr_epi32(0, kFrameWidth, 2 * kFrameWidth, 3 * kFrameWidth);
    alignas(16) std::int32_t offset[4], taken[4];
    // n < 32768, so a 16-bit minimum finds how many of the eight bytes a row takes.
    _mm_store_si128(reinterpret_cast<__m128i*>(offset),
                    _mm_add_epi32(_mm_srai_epi32(start, 16), lines));
    _mm_store_si128(reinterpret_cast<__m128i*>(taken),
                    _mm_slli_epi32(_mm_min_epi16(n, _mm_set1_epi32(8)), 3));
    RowTargets t;
    for (int k = 0; k < 4; ++k) {
        t.at[k] = line + offset[k];
        t.mask[k] = &kFirstBytes[0][0] + taken[k];
        if constexpr (kLast) {
            t.at[k] = k < left ? t.at[k] : spare;
            t.mask[k] = k < left ? t.mask[k] : &kFirstBytes[0][0];
        }
    }
    return t;
}

// Rows k and k + 1 receive the eight bytes of their half of `shades` where their masks say.
template <class PixelRule>
inline void GouraudPair(const RowTargets& t, int k, __m128i shades, PixelRule rule) {
    __m128d old = _mm_loadl_pd(_mm_setzero_pd(), reinterpret_cast<const double*>(t.at[k]));
    old = _mm_loadh_pd(old, reinterpret_cast<const double*>(t.at[k + 1]));
    __m128d mask = _mm_loadl_pd(_mm_setzero_pd(), reinterpret_cast<const double*>(t.mask[k]));
    mask = _mm_loadh_pd(mask, reinterpret_cast<const double*>(t.mask[k + 1]));
    const __m128i o = _mm_castpd_si128(old);
    const __m128d out = _mm_castsi128_pd(Blend(o, rule(o, shades), _mm_castpd_si128(mask)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(t.at[k]), _mm_castpd_si128(out));
    _mm_storeh_pi(reinterpret_cast<__m64*>(t.at[k + 1]), _mm_castpd_ps(out));
}

// The edges of four consecutive rows, one row per lane, and their steps over four rows.
struct FourRows {
    __m128i row;       // row numbers within the triangle, 0 at its top
    __m128i xL, cL;    // the long edge
    __m128i xS1, cS1;  // the short edge above the middle corner
    __m128i xS2, cS2;  // and below it, extended upwards
    __m128i dxL, dcL, dxS1, dcS1, dxS2, dcS2;

    void Advance() {
        row = _mm_add_epi32(row, _mm_set1_epi32(4));
        xL = _mm_add_epi32(xL, dxL);
        cL = _mm_add_epi32(cL, dcL);
        xS1 = _mm_add_epi32(xS1, dxS1);
        cS1 = _mm_add_epi32(cS1, dcS1);
        xS2 = _mm_add_epi32(xS2, dxS2);
        cS2 = _mm_add_epi32(cS2, dcS2);
    }
};

// Draws the four rows of e from `line` on; `left` of them belong to the triangle.
template <bool kNarrow, bool kLast, class PixelRule>
inline void GouraudFourRows(std::uint8_t* line, const FourRows& e, __m128i upperRows,
                            std::int32_t left, PixelRule rule) {
    const __m128i ones = _mm_set1_epi32(-1), eight = _mm_set1_epi32(8);
    const __m128i upper = _mm_cmpgt_epi32(upperRows, e.row);
    const __m128i xS = _mm_or_si128(_mm_and_si128(upper, e.xS1), _mm_andnot_si128(upper, e.xS2));
    const __m128i cS = _mm_or_si128(_mm_and_si128(upper, e.cS1), _mm_andnot_si128(upper, e.cS2));
    const __m128i d = _mm_sub_epi32(xS, e.xL);
    const __m128i diff = _mm_sub_epi32(cS, e.cL);
    // D > 0: the row starts on the long edge; otherwise (D = 0 included) on the short one, n
    // counts the other way and the shade step is negated.
    const __m128i longLeft = _mm_cmpgt_epi32(d, _mm_setzero_si128());
    const __m128i flip = _mm_xor_si128(longLeft, ones);
    const __m128i start =
        _mm_or_si128(_mm_and_si128(longLeft, e.xL), _mm_andnot_si128(longLeft, xS));
    const __m128i c = _mm_or_si128(_mm_and_si128(longLeft, e.cL), _mm_andnot_si128(longLeft, cS));
    const __m128i n = _mm_add_epi32(_mm_srai_epi32(_mm_sub_epi32(_mm_xor_si128(d, flip), flip), 16),
                                    _mm_set1_epi32(1));
    __m128i q;
    if constexpr (kNarrow) {
        q = TruncateLanes(_mm_div_ps(_mm_cvtepi32_ps(diff), _mm_cvtepi32_ps(n)));
    } else {
        const __m128i lo = TruncateLanes(_mm_div_pd(_mm_cvtepi32_pd(diff), _mm_cvtepi32_pd(n)));
        const __m128i hi = TruncateLanes(_mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(diff, 0x0E)),
                                                    _mm_cvtepi32_pd(_mm_shuffle_epi32(n, 0x0E))));
        q = _mm_unpacklo_epi64(lo, hi);
    }
    const __m128i step = _mm_sub_epi32(_mm_xor_si128(q, flip), flip);

    // The first eight pixels of the four rows.
    const __m128i v1 = _mm_add_epi32(c, step), v2 = _mm_add_epi32(v1, step);
    const __m128i v3 = _mm_add_epi32(v2, step), v4 = _mm_add_epi32(v3, step);
    const __m128i v5 = _mm_add_epi32(v4, step), v6 = _mm_add_epi32(v5, step);
    const __m128i v7 = _mm_add_epi32(v6, step);
    const __m128i w0 = ShadeBytes(c, v1, v2, v3), w1 = ShadeBytes(v4, v5, v6, v7);
    alignas(16) std::uint8_t spare[16];
    const RowTargets t = GouraudTargets<kLast>(line, start, n, left, spare);
    GouraudPair(t, 0, _mm_unpacklo_epi32(w0, w1), rule);
    GouraudPair(t, 2, _mm_unpackhi_epi32(w0, w1), rule);

    // Rows longer than eight pixels go on from their ninth.
    __m128i longRows = _mm_cmpgt_epi32(n, eight);
    if constexpr (kLast)
        longRows = _mm_and_si128(longRows,
                                 _mm_cmpgt_epi32(_mm_set1_epi32(left), _mm_setr_epi32(0, 1, 2, 3)));
    if (_mm_movemask_epi8(longRows) != 0) {
        alignas(16) std::int32_t count[4];
        alignas(16) std::uint32_t c8[4], d8[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(count), _mm_and_si128(n, longRows));
        _mm_store_si128(reinterpret_cast<__m128i*>(c8), _mm_add_epi32(v7, step));
        _mm_store_si128(reinterpret_cast<__m128i*>(d8), step);
        for (int k = 0; k < 4; ++k) {
            if (count[k] > 8) GouraudWide(t.at[k] + 8, count[k] - 8, c8[k], d8[k], rule);
        }
    }
}

// A triangle whose corners lie in columns 0..319 and rows 0..199, rows y(top) .. y(bottom) - 1,
// in groups of four. Every row reads and writes the eight bytes from its first pixel, which
// stay in the frame, and writes back those outside its span unchanged. kNarrow: the corner
// shades lie within 255 of each other, so every shade difference of a row stays below 2^24 in
// magnitude and the row's division is exact in single precision.
template <bool kNarrow, class PixelRule>
inline void GouraudRowsByFour(std::uint8_t* frame, GouraudCorner top, GouraudCorner mid,
                              GouraudCorner bot, std::int32_t h1, std::int32_t h2, PixelRule rule) {
    const std::int32_t h = h1 + h2;
    // The corners as 16-bit column and shade pairs, (bot, mid, bot, top), and their differences
    // taken in 16 bits, (bot - top, mid - top, bot - mid, 0). A 16-bit v placed in the upper half
    // of a 32-bit lane over a zero lower half is v * 65536 in 16.16.
    const auto pair = [](GouraudCorner p) {
        return static_cast<int>(static_cast<std::uint16_t>(p.x) |
                                static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.c)) << 16);
    };
    const __m128i corners = _mm_setr_epi32(pair(bot), pair(mid), pair(bot), pair(top));
    const __m128i edges = _mm_sub_epi16(corners, _mm_shuffle_epi32(corners, 0xDF));
    const __m128i zero = _mm_setzero_si128();
    const __m128i num1 = _mm_unpacklo_epi16(zero, edges);  // dxL, dcL, dxS1, dcS1, * 65536
    const __m128i num2 = _mm_unpackhi_epi16(zero, edges);  // dxS2, dcS2, 0, 0, * 65536

    // Edge slopes, ((to - from) * 65536) div rows (EdgeSlopes): the long edge and the upper short
    // one together, then the lower short one. A half without rows gets a slope that no row uses.
    const auto slopes = [](__m128i num, std::int32_t rows) {
        return EdgeSlopes(num, std::max(rows, 1));
    };
    const __m128i d1 =
        _mm_unpacklo_epi64(slopes(num1, h), slopes(_mm_unpackhi_epi64(num1, num1), h1));
    const __m128i d2 = slopes(num2, h2);  // dxS2, dcS2, 0, 0

    // Row r of the triangle: the long edge at top + r * dL, the upper short edge at top + r * dS1,
    // the lower one at mid + (r - h1) * dS2, all modulo 2^32 like the additions of the walk.
    const __m128i e1 =
        _mm_shuffle_epi32(_mm_unpackhi_epi16(zero, corners), 0xEE);  // xL, cL, xS1, cS1 at row 0
#ifdef __wasm_simd128__
    const __m128i back = wasm_i32x4_mul(d2, wasm_i32x4_splat(h1));
#else
    const __m128i back =
        _mm_shuffle_epi32(_mm_mul_epu32(_mm_shuffle_epi32(d2, 0x50), _mm_set1_epi32(h1)), 0x08);
#endif
    const __m128i e2 = _mm_sub_epi32(_mm_shuffle_epi32(_mm_unpacklo_epi16(zero, corners), 0xEE),
                                     back);  // xS2, cS2 at row 0 (lanes 0 and 1)
    // Four rows of each, turned into one vector per quantity with the rows in its lanes.
    FourRows e;
    e.row = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i a1 = _mm_add_epi32(e1, d1), a2 = _mm_add_epi32(a1, d1),
                  a3 = _mm_add_epi32(a2, d1);
    const __m128i t0 = _mm_unpacklo_epi32(e1, a1), t1 = _mm_unpacklo_epi32(a2, a3);
    const __m128i t2 = _mm_unpackhi_epi32(e1, a1), t3 = _mm_unpackhi_epi32(a2, a3);
    e.xL = _mm_unpacklo_epi64(t0, t1);
    e.cL = _mm_unpackhi_epi64(t0, t1);
    e.xS1 = _mm_unpacklo_epi64(t2, t3);
    e.cS1 = _mm_unpackhi_epi64(t2, t3);
    const __m128i b1 = _mm_add_epi32(e2, d2), b2 = _mm_add_epi32(b1, d2),
                  b3 = _mm_add_epi32(b2, d2);
    const __m128i u0 = _mm_unpacklo_epi32(e2, b1), u1 = _mm_unpacklo_epi32(b2, b3);
    e.xS2 = _mm_unpacklo_epi64(u0, u1);
    e.cS2 = _mm_unpackhi_epi64(u0, u1);
    const __m128i d14 = _mm_slli_epi32(d1, 2), d24 = _mm_slli_epi32(d2, 2);
    e.dxL = _mm_shuffle_epi32(d14, 0x00);
    e.dcL = _mm_shuffle_epi32(d14, 0x55);
    e.dxS1 = _mm_shuffle_epi32(d14, 0xAA);
    e.dcS1 = _mm_shuffle_epi32(d14, 0xFF);
    e.dxS2 = _mm_shuffle_epi32(d24, 0x00);
    e.dcS2 = _mm_shuffle_epi32(d24, 0x55);

    const __m128i upperRows = _mm_set1_epi32(h1);
    std::uint8_t* line = frame + top.y * kFrameWidth;
    std::int32_t left = h;
    for (; left > 4; left -= 4) {
        GouraudFourRows<kNarrow, false>(line, e, upperRows, left, rule);
        e.Advance();
        line += 4 * kFrameWidth;
    }
    GouraudFourRows<kNarrow, true>(line, e, upperRows, left, rule);
}

// ---------------------------------------------------------------------------------------------

// Top, middle and bottom corner by row; of corners on one row the later argument comes first.
// Sorted as 64-bit words whose upper half is 4 * y + (2 - index), without branches.
inline void GouraudOrder(GouraudCorner p0, GouraudCorner p1, GouraudCorner p2, GouraudCorner& top,
                         GouraudCorner& mid, GouraudCorner& bot) {
    const auto word = [](GouraudCorner p, int index) {
        const std::uint32_t low = static_cast<std::uint16_t>(p.x) |
                                  static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.c)) << 16;
        const std::int64_t key = std::int64_t{p.y} * 4 + (2 - index);
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(key) << 32 | low);
    };
    // Three compare-exchanges, each with masks: a branch here would miss on every other face.
    const auto order = [](std::int64_t& lo, std::int64_t& hi) {
        const std::int64_t swap = -static_cast<std::int64_t>(lo > hi);
        const std::int64_t change = (lo ^ hi) & swap;
        lo ^= change;
        hi ^= change;
    };
    std::int64_t a = word(p0, 0), b = word(p1, 1), c = word(p2, 2);
    order(a, b);
    order(b, c);
    order(a, b);
    const auto corner = [](std::int64_t w) {
        const auto low = static_cast<std::uint32_t>(w);
        return GouraudCorner{static_cast<std::int16_t>(low), static_cast<std::int16_t>(w >> 34),
                             static_cast<std::int16_t>(low >> 16)};
    };
    top = corner(a);
    mid = corner(b);
    bot = corner(c);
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

// The triangles that the grouped walks leave: those that reach row 200 or leave the screen.
template <class PixelRule>
inline void GouraudOffScreen(std::uint8_t* frame, GouraudCorner top, GouraudCorner mid,
                             GouraudCorner bot, std::int32_t h1, std::int32_t h2, PixelRule rule) {
    if (GouraudOnScreen(top, mid, bot)) {
        GouraudHalves<false>(frame, top, mid, bot, h1, h2, rule);
    } else {
        GouraudHalves<true>(frame, top, mid, bot, h1, h2, rule);
    }
}

template <class PixelRule>
inline void GouraudFill(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1, GouraudCorner p2,
                        PixelRule rule) {
    GouraudCorner top, mid, bot;
    GouraudOrder(p0, p1, p2, top, mid, bot);
    const std::int32_t h1 = mid.y - top.y;
    const std::int32_t h2 = bot.y - mid.y;
    if (h1 + h2 == 0) return;
    // On screen and above row 200, the eight bytes from a row's first pixel stay in the frame.
    if (GouraudOnScreen(top, mid, bot) && bot.y < kFrameHeight) {
        const int low = std::min({top.c, mid.c, bot.c}), high = std::max({top.c, mid.c, bot.c});
        if (high - low <= 255) {
            GouraudRowsByFour<true>(frame, top, mid, bot, h1, h2, rule);
        } else {
            GouraudRowsByFour<false>(frame, top, mid, bot, h1, h2, rule);
        }
    } else {
        GouraudOffScreen(frame, top, mid, bot, h1, h2, rule);
    }
}

}  // namespace engine3d::detail
