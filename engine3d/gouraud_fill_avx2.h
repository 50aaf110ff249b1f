// The Gouraud walk of on-screen triangles eight rows at a time, for processors with AVX2: the
// same edges, spans, divisions and bytes as the four-row walk of gouraud_fill.h, one row per
// 32-bit lane of 256-bit vectors. Only code compiled for AVX2 (ENGINE3D_AVX2) calls it, and
// only after WideVectors() said yes. A build without the x86 vector paths (partlib/
// vector_paths.h) has none of it, and WideVectors() says no.
//
// Most triangles of a frame are small (a few rows of a few pixels), so the walk is cut to what
// one group of eight rows needs: each row's edges come from its number and the corners (no
// edge is stepped from group to group), and each row is one read and one write of the sixteen
// bytes from its first pixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine3d/gouraud_fill.h"
#include "partlib/vector_paths.h"

namespace engine3d::detail {

// Whether the build has the wide walk, the processor AVX2, and the walk is allowed (see
// LimitToPortableVectors).
bool WideVectors();

}  // namespace engine3d::detail

#if ZORVEN_X86_VECTORS
#include <immintrin.h>

#define ENGINE3D_AVX2 __attribute__((target("avx2")))
#define ENGINE3D_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace engine3d::detail {

ENGINE3D_AVX2 inline __m256i Rule256(WriteShade, __m256i, __m256i shades) {
    return shades;
}
ENGINE3D_AVX2 inline __m256i Rule256(AddShadeSaturated, __m256i old, __m256i shades) {
    return _mm256_adds_epu8(old, shades);
}

// a where mask (lanes of all ones or all zeros) is set, b elsewhere.
ENGINE3D_AVX2_INLINE __m256i Select(__m256i mask, __m256i a, __m256i b) {
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a),
                                                _mm256_castsi256_ps(mask)));
}

// Byte 2 (bits 16..23) of lane r of v0..v3 as bytes 0..3 of lane r: those of v0 and v2 in the
// low and high word of one vector, those of v1 and v3 shifted into the odd bytes of another.
ENGINE3D_AVX2_INLINE __m256i ShadeBytes8(__m256i v0, __m256i v1, __m256i v2, __m256i v3) {
    const __m256i even = _mm256_blend_epi16(_mm256_srli_epi32(v0, 16), v2, 0xAA);
    const __m256i odd =
        _mm256_blend_epi16(_mm256_srli_epi32(v1, 8), _mm256_slli_epi32(v3, 8), 0xAA);
    return _mm256_blendv_epi8(even, odd, _mm256_set1_epi16(static_cast<short>(0xFF00)));
}

// The first sixteen shade bytes of eight rows (row r's first shade and step in lane r of c
// and step), four rows to a vector: row k in the low half of rows[k], row k + 4 in its high.
ENGINE3D_AVX2_INLINE void SixteenShades(__m256i c, __m256i step, __m256i rows[4]) {
    const __m256i step4 = _mm256_slli_epi32(step, 2);
    __m256i v0 = c, v1 = _mm256_add_epi32(c, step);
    __m256i v2 = _mm256_add_epi32(v1, step), v3 = _mm256_add_epi32(v2, step);
    __m256i w[4];
    for (int m = 0; m < 4; ++m) {
        w[m] = ShadeBytes8(v0, v1, v2, v3);  // pixels 4m .. 4m + 3
        if (m == 3) break;
        v0 = _mm256_add_epi32(v0, step4);
        v1 = _mm256_add_epi32(v1, step4);
        v2 = _mm256_add_epi32(v2, step4);
        v3 = _mm256_add_epi32(v3, step4);
    }
    // In each half, four rows of four words: turned so that each row's words are together.
    const __m256i t0 = _mm256_unpacklo_epi32(w[0], w[1]), t1 = _mm256_unpacklo_epi32(w[2], w[3]);
    const __m256i t2 = _mm256_unpackhi_epi32(w[0], w[1]), t3 = _mm256_unpackhi_epi32(w[2], w[3]);
    rows[0] = _mm256_unpacklo_epi64(t0, t1);
    rows[1] = _mm256_unpackhi_epi64(t0, t1);
    rows[2] = _mm256_unpacklo_epi64(t2, t3);
    rows[3] = _mm256_unpackhi_epi64(t2, t3);
}

// A triangle for the eight-row walk: its corners as pairs (bits 0..15 the column, 16..31 the
// shade), top first, and its top row and the rows of its two halves.
struct EightRowTriangle {
    int top, mid, bot;
    std::int32_t y, h1, h2;
};

// The triangle's edges, each value in all eight lanes: the top and middle corners in 16.16 and
// the slopes of the long edge and of the short edge above and below the middle corner.
struct EightRowEdges {
    __m256i topX, topC, midX, midC;
    __m256i dxL, dcL, dxS1, dcS1, dxS2, dcS2;
    __m256i h1;
};

ENGINE3D_AVX2_INLINE EightRowEdges GouraudEdges8(const EightRowTriangle& tri) {
    const std::int32_t h = tri.h1 + tri.h2;
    // Slopes, ((to - from) * 65536) div rows, in double precision (DivTrunc): the long edge and
    // the upper short one in one division, the lower short one in another. The differences are
    // taken in 16-bit lanes, which wrap as the rule says, and enter as their value * 65536. A
    // half without rows gets a slope that no row uses.
    const __m128i diffs = _mm_sub_epi16(_mm_setr_epi32(tri.bot, tri.mid, tri.bot, 0),
                                        _mm_setr_epi32(tri.top, tri.top, tri.mid, 0));
    const __m128i upper = _mm_unpacklo_epi16(_mm_setzero_si128(), diffs);  // dxL, dcL, dxS1, dcS1
    const __m128i lower = _mm_unpackhi_epi16(_mm_setzero_si128(), diffs);  // dxS2, dcS2, 0, 0
    const std::int32_t rows1 = tri.h1 > 0 ? tri.h1 : 1, rows2 = tri.h2 > 0 ? tri.h2 : 1;
    const __m128i d1 = _mm256_cvttpd_epi32(_mm256_div_pd(
        _mm256_cvtepi32_pd(upper), _mm256_cvtepi32_pd(_mm_setr_epi32(h, h, rows1, rows1))));
    const __m128i d2 = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(lower), _mm_set1_pd(rows2)));
    EightRowEdges e;
    e.dxL = _mm256_broadcastd_epi32(d1);
    e.dcL = _mm256_broadcastd_epi32(_mm_shuffle_epi32(d1, 0x55));
    e.dxS1 = _mm256_broadcastd_epi32(_mm_shuffle_epi32(d1, 0xAA));
    e.dcS1 = _mm256_broadcastd_epi32(_mm_shuffle_epi32(d1, 0xFF));
    e.dxS2 = _mm256_broadcastd_epi32(d2);
    e.dcS2 = _mm256_broadcastd_epi32(_mm_shuffle_epi32(d2, 0x55));
    // x * 65536 and c * 65536 from the pairs.
    const __m256i high = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m256i top = _mm256_set1_epi32(tri.top), mid = _mm256_set1_epi32(tri.mid);
    e.topX = _mm256_slli_epi32(top, 16);
    e.topC = _mm256_and_si256(top, high);
    e.midX = _mm256_slli_epi32(mid, 16);
    e.midC = _mm256_and_si256(mid, high);
    e.h1 = _mm256_set1_epi32(tri.h1);
    return e;
}

// Rows k and k + 4 of a group, their offsets from `line` in lane k of low and high: the
// sixteen bytes from each row's first pixel take the row's shades where its mask says. The
// offsets are at least 0: read as unsigned, they need no widening to a signed word.
template <int k, class PixelRule>
ENGINE3D_AVX2_INLINE void GouraudRowPair(std::uint8_t* line, __m128i low, __m128i high,
                                         __m256i shades, __m256i mask, PixelRule rule) {
    std::uint8_t* a = line + static_cast<std::uint32_t>(_mm_extract_epi32(low, k));
    std::uint8_t* b = line + static_cast<std::uint32_t>(_mm_extract_epi32(high, k));
    const __m256i old = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
    const __m256i out = _mm256_blendv_epi8(old, Rule256(rule, old, shades), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm256_extracti128_si256(out, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), _mm256_castsi256_si128(out));
}

// Rows `row` of the triangle (one per lane), drawn from `line` (the row of lane 0). kLast:
// the triangle's last group, where the rows from `left` on (1 <= left <= 8) are past its
// bottom; they take no pixel and use the last row's place.
//
// Each row reads the sixteen bytes from its first pixel and writes them back with its span's
// bytes changed, which stays in the frame for rows 0..198; rows longer than sixteen pixels go
// on from their seventeenth. A row that shares another's place is written before it.
template <bool kNarrow, bool kLast, class PixelRule>
ENGINE3D_AVX2_INLINE void GouraudEightRows(std::uint8_t* line, const EightRowEdges& e, __m256i row,
                                           std::int32_t left, PixelRule rule) {
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i sixteen = _mm256_set1_epi32(16);
    // Row r: the long edge at top + r * dL; the short edge at top + r * dS1 above the middle
    // corner and at mid + (r - h1) * dS2 from it on; all modulo 2^32, like the additions of the
    // row-by-row walk.
    const __m256i above = _mm256_cmpgt_epi32(e.h1, row);
    const __m256i fromShort = _mm256_sub_epi32(row, _mm256_andnot_si256(above, e.h1));
    const __m256i xL = _mm256_add_epi32(e.topX, _mm256_mullo_epi32(row, e.dxL));
    const __m256i cL = _mm256_add_epi32(e.topC, _mm256_mullo_epi32(row, e.dcL));
    const __m256i xS =
        _mm256_add_epi32(Select(above, e.topX, e.midX),
                         _mm256_mullo_epi32(fromShort, Select(above, e.dxS1, e.dxS2)));
    const __m256i cS =
        _mm256_add_epi32(Select(above, e.topC, e.midC),
                         _mm256_mullo_epi32(fromShort, Select(above, e.dcS1, e.dcS2)));
    const __m256i d = _mm256_sub_epi32(xS, xL);
    const __m256i diff = _mm256_sub_epi32(cS, cL);
    // D > 0: the row starts on the long edge; otherwise on the short one, n counts the other
    // way and the shade step is negated (D = 0 makes a one-pixel row, whose step is unused).
    const __m256i longLeft = _mm256_cmpgt_epi32(d, _mm256_setzero_si256());
    const __m256i start = Select(longLeft, xL, xS);
    const __m256i c = Select(longLeft, cL, cS);
    const __m256i n = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_abs_epi32(d), 16),
                                       _mm256_cmpeq_epi32(d, d));  // + 1
    __m256i q;
    if constexpr (kNarrow) {
        q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(diff), _mm256_cvtepi32_ps(n)));
    } else {
        const __m128i lo =
            _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(diff)),
                                              _mm256_cvtepi32_pd(_mm256_castsi256_si128(n))));
        const __m128i hi =
            _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(diff, 1)),
                                              _mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1))));
        q = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    const __m256i step = _mm256_sign_epi32(q, d);
    const __m256i lines =
        _mm256_setr_epi32(0, kFrameWidth, 2 * kFrameWidth, 3 * kFrameWidth, 4 * kFrameWidth,
                          5 * kFrameWidth, 6 * kFrameWidth, 7 * kFrameWidth);
    __m256i offset = _mm256_add_epi32(_mm256_srai_epi32(start, 16), lines);
    __m256i taken = _mm256_min_epi32(n, sixteen);
    __m256i longer = _mm256_cmpgt_epi32(n, sixteen);
    if constexpr (kLast) {
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), ramp);
        const __m256i last = _mm256_permutevar8x32_epi32(offset, _mm256_set1_epi32(left - 1));
        offset = Select(inside, offset, last);
        taken = _mm256_and_si256(taken, inside);
        longer = _mm256_and_si256(longer, inside);
    }

    __m256i rows[4];
    SixteenShades(c, step, rows);
    // Each row's count in all four bytes of its lane, then spread over its half; a byte of a
    // row is written when its column (0..15) is below the count.
    const __m256i counts = _mm256_mullo_epi32(taken, _mm256_set1_epi32(0x01010101));
    const __m256i columns = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                             0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i masks[4] = {_mm256_cmpgt_epi8(_mm256_shuffle_epi32(counts, 0x00), columns),
                              _mm256_cmpgt_epi8(_mm256_shuffle_epi32(counts, 0x55), columns),
                              _mm256_cmpgt_epi8(_mm256_shuffle_epi32(counts, 0xAA), columns),
                              _mm256_cmpgt_epi8(_mm256_shuffle_epi32(counts, 0xFF), columns)};
    const __m128i lowOffsets = _mm256_castsi256_si128(offset);
    const __m128i highOffsets = _mm256_extracti128_si256(offset, 1);
    GouraudRowPair<0>(line, lowOffsets, highOffsets, rows[0], masks[0], rule);
    GouraudRowPair<1>(line, lowOffsets, highOffsets, rows[1], masks[1], rule);
    GouraudRowPair<2>(line, lowOffsets, highOffsets, rows[2], masks[2], rule);
    GouraudRowPair<3>(line, lowOffsets, highOffsets, rows[3], masks[3], rule);
    if (_mm256_movemask_epi8(longer) != 0) {
        alignas(32) std::int32_t start16[8], count[8];
        alignas(32) std::uint32_t c16[8], d16[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(start16), offset);
        _mm256_store_si256(reinterpret_cast<__m256i*>(count), _mm256_and_si256(n, longer));
        _mm256_store_si256(reinterpret_cast<__m256i*>(c16),
                           _mm256_add_epi32(c, _mm256_slli_epi32(step, 4)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(d16), step);
        for (int k = 0; k < 8; ++k) {
            if (count[k] > 16) {
                GouraudWide(line + start16[k] + 16, count[k] - 16, c16[k], d16[k], rule);
            }
        }
    }
}

// GouraudRowsByFour, eight rows at a time: the rows 8g .. 8g + 7 of the triangle in group g.
template <bool kNarrow, class PixelRule>
ENGINE3D_AVX2_INLINE void GouraudWalk8(std::uint8_t* frame, const EightRowTriangle& tri,
                                       PixelRule rule) {
    const EightRowEdges e = GouraudEdges8(tri);
    std::uint8_t* line = frame + tri.y * kFrameWidth;
    __m256i row = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    std::int32_t left = tri.h1 + tri.h2;
    for (; left > 8; left -= 8) {
        GouraudEightRows<kNarrow, false>(line, e, row, left, rule);
        row = _mm256_add_epi32(row, _mm256_set1_epi32(8));
        line += 8 * kFrameWidth;
    }
    GouraudEightRows<kNarrow, true>(line, e, row, left, rule);
}

// A corner as a pair: bits 0..15 the column, 16..31 the shade.
inline int GouraudPair(GouraudCorner p) {
    return static_cast<int>(static_cast<std::uint16_t>(p.x) |
                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.c)) << 16);
}

// The eight-row walk of an on-screen triangle (corners in columns 0..319 and rows 0..199,
// sorted by row), h1 + h2 > 0.
template <bool kNarrow, class PixelRule>
ENGINE3D_AVX2_INLINE void GouraudRowsByEight(std::uint8_t* frame, GouraudCorner top,
                                             GouraudCorner mid, GouraudCorner bot, std::int32_t h1,
                                             std::int32_t h2, PixelRule rule) {
    GouraudWalk8<kNarrow>(
        frame, {GouraudPair(top), GouraudPair(mid), GouraudPair(bot), top.y, h1, h2}, rule);
}

// GouraudOffScreen for the sorted words of GouraudFillAvx2, out of the way of the eight-row
// walk but compiled for AVX2 like it, whose vectors the plain walk's long rows then use.
template <class PixelRule>
[[gnu::noinline]] ENGINE3D_AVX2 void GouraudOffScreenAvx2(std::uint8_t* frame, std::int64_t top,
                                                          std::int64_t mid, std::int64_t bot,
                                                          PixelRule rule) {
    const auto corner = [](std::int64_t w) {
        const auto low = static_cast<std::uint32_t>(w);
        return GouraudCorner{static_cast<std::int16_t>(low), static_cast<std::int16_t>(w >> 34),
                             static_cast<std::int16_t>(low >> 16)};
    };
    const GouraudCorner t = corner(top), m = corner(mid), b = corner(bot);
    GouraudOffScreen(frame, t, m, b, m.y - t.y, b.y - m.y, rule);
}

// GouraudFill with the eight-row walk for on-screen triangles. The corners are sorted as
// GouraudOrder sorts them, as 64-bit words (4 * y + (2 - index) above the corner's pair), and
// the walk takes the words' halves as they are.
template <class PixelRule>
ENGINE3D_AVX2_INLINE void GouraudFillAvx2(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1,
                                          GouraudCorner p2, PixelRule rule) {
    const auto word = [](GouraudCorner p, int index) {
        const std::int64_t key = std::int64_t{p.y} * 4 + (2 - index);
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(key) << 32 |
                                         static_cast<std::uint32_t>(GouraudPair(p)));
    };
    // Three compare-exchanges, each with masks: a branch here would miss on every other face.
    const auto order = [](std::int64_t& lo, std::int64_t& hi) {
        const std::int64_t swap = -static_cast<std::int64_t>(lo > hi);
        const std::int64_t change = (lo ^ hi) & swap;
        lo ^= change;
        hi ^= change;
    };
    std::int64_t top = word(p0, 0), mid = word(p1, 1), bot = word(p2, 2);
    order(top, mid);
    order(mid, bot);
    order(top, mid);
    EightRowTriangle tri;
    tri.top = static_cast<int>(top);
    tri.mid = static_cast<int>(mid);
    tri.bot = static_cast<int>(bot);
    tri.y = static_cast<std::int32_t>(top >> 34);
    const auto midY = static_cast<std::int32_t>(mid >> 34),
               botY = static_cast<std::int32_t>(bot >> 34);
    tri.h1 = midY - tri.y;
    tri.h2 = botY - midY;
    if (botY == tri.y) return;
    // On the screen above row 200: the rows lie in 0..199 and the columns in 0..319.
    const auto column = [](int pair) { return static_cast<std::uint16_t>(pair) < kFrameWidth; };
    const bool onScreen =
        (tri.y >= 0) & (botY < kFrameHeight) & column(tri.top) & column(tri.mid) & column(tri.bot);
    if (onScreen) {
        // The shades within 255 of each other, compared without a branch.
        const auto near = [](int a, int b) {
            return static_cast<unsigned>((a >> 16) - (b >> 16) + 255) <= 510u;
        };
        const bool narrow =
            near(tri.mid, tri.top) & near(tri.bot, tri.top) & near(tri.bot, tri.mid);
        if (narrow) {
            GouraudWalk8<true>(frame, tri, rule);
        } else {
            GouraudWalk8<false>(frame, tri, rule);
        }
        return;
    }
    GouraudOffScreenAvx2(frame, top, mid, bot, rule);
}

}  // namespace engine3d::detail
#endif  // ZORVEN_X86_VECTORS
