// The Gouraud walk of on-screen triangles eight rows at a time, for processors with AVX2: the
// same edges, spans, divisions and bytes as the four-row walk of gouraud_fill.h, one row per
// 32-bit lane of 256-bit vectors. Only code compiled for AVX2 (ENGINE3D_AVX2) calls it, and
// only after WideVectors() said yes.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "engine3d/gouraud_fill.h"

#define ENGINE3D_AVX2 __attribute__((target("avx2")))
#define ENGINE3D_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace engine3d::detail {

// Whether the processor has AVX2 and the wide walk is allowed (see LimitToPortableVectors).
bool WideVectors();

ENGINE3D_AVX2 inline __m128i Rule128(WriteShade, __m128i, __m128i shades) {
    return shades;
}
ENGINE3D_AVX2 inline __m128i Rule128(AddShadeSaturated, __m128i old, __m128i shades) {
    return _mm_adds_epu8(old, shades);
}

// Byte 2 (bits 16..23) of lane r of v0..v3 as bytes 0..3 of lane r.
ENGINE3D_AVX2 inline __m256i ShadeBytes8(__m256i v0, __m256i v1, __m256i v2, __m256i v3) {
    const __m256i to0 =
        _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1,
                         -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
    const __m256i to1 =
        _mm256_setr_epi8(-1, 2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1,
                         -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1);
    const __m256i to2 =
        _mm256_setr_epi8(-1, -1, 2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2,
                         -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1);
    const __m256i to3 =
        _mm256_setr_epi8(-1, -1, -1, 2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1,
                         2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14);
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(v0, to0), _mm256_shuffle_epi8(v1, to1)),
        _mm256_or_si256(_mm256_shuffle_epi8(v2, to2), _mm256_shuffle_epi8(v3, to3)));
}

// Lane k of v in all eight lanes.
ENGINE3D_AVX2 inline __m256i LaneOf(__m256i v, int k) {
    return _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(k));
}

// Rows at a and b receive the eight bytes of their half of `shades` where the eight bytes from
// maskA and maskB say.
template <class PixelRule>
ENGINE3D_AVX2 inline void GouraudPair8(std::uint8_t* a, std::uint8_t* b, const std::uint8_t* maskA,
                                       const std::uint8_t* maskB, __m128i shades, PixelRule rule) {
    __m128d old = _mm_loadl_pd(_mm_setzero_pd(), reinterpret_cast<const double*>(a));
    old = _mm_loadh_pd(old, reinterpret_cast<const double*>(b));
    __m128d mask = _mm_loadl_pd(_mm_setzero_pd(), reinterpret_cast<const double*>(maskA));
    mask = _mm_loadh_pd(mask, reinterpret_cast<const double*>(maskB));
    const __m128i o = _mm_castpd_si128(old);
    const __m128i out = _mm_blendv_epi8(o, Rule128(rule, o, shades), _mm_castpd_si128(mask));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a), out);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b), _mm_castsi128_ps(out));
}

// How a group of eight rows ends: all its rows belong to the triangle; the rows past its last
// one lie on the screen and write their first eight bytes back unchanged from the start of
// their line; or they may lie past row 199 and write into a spare line instead.
enum class GroupEnd { Full, Masked, Spare };

// The edges of eight consecutive rows, one row per lane, and their steps over eight rows.
struct EightRows {
    __m256i row;       // row numbers within the triangle, 0 at its top
    __m256i xL, cL;    // the long edge
    __m256i xS1, cS1;  // the short edge above the middle corner
    __m256i xS2, cS2;  // and below it, extended upwards
    __m256i dxL, dcL, dxS1, dcS1, dxS2, dcS2;
};

ENGINE3D_AVX2 inline void Advance(EightRows& e) {
    e.row = _mm256_add_epi32(e.row, _mm256_set1_epi32(8));
    e.xL = _mm256_add_epi32(e.xL, e.dxL);
    e.cL = _mm256_add_epi32(e.cL, e.dcL);
    e.xS1 = _mm256_add_epi32(e.xS1, e.dxS1);
    e.cS1 = _mm256_add_epi32(e.cS1, e.dcS1);
    e.xS2 = _mm256_add_epi32(e.xS2, e.dxS2);
    e.cS2 = _mm256_add_epi32(e.cS2, e.dcS2);
}

// Draws the eight rows of e from `line` on; `left` of them belong to the triangle.
template <bool kNarrow, GroupEnd kEnd, class PixelRule>
ENGINE3D_AVX2_INLINE void GouraudEightRows(std::uint8_t* line, const EightRows& e,
                                           __m256i upperRows, std::int32_t left, PixelRule rule) {
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i upper = _mm256_cmpgt_epi32(upperRows, e.row);
    const __m256i xS = _mm256_blendv_epi8(e.xS2, e.xS1, upper);
    const __m256i cS = _mm256_blendv_epi8(e.cS2, e.cS1, upper);
    const __m256i d = _mm256_sub_epi32(xS, e.xL);
    const __m256i diff = _mm256_sub_epi32(cS, e.cL);
    // D > 0: the row starts on the long edge; otherwise on the short one, n counts the other
    // way and the shade step is negated (D = 0 makes a one-pixel row, whose step is unused).
    const __m256i longLeft = _mm256_cmpgt_epi32(d, _mm256_setzero_si256());
    const __m256i start = _mm256_blendv_epi8(xS, e.xL, longLeft);
    const __m256i c = _mm256_blendv_epi8(cS, e.cL, longLeft);
    const __m256i n =
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_abs_epi32(d), 16), _mm256_set1_epi32(1));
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

    // The first eight pixels of the eight rows.
    const __m256i v1 = _mm256_add_epi32(c, step), v2 = _mm256_add_epi32(v1, step);
    const __m256i v3 = _mm256_add_epi32(v2, step), v4 = _mm256_add_epi32(v3, step);
    const __m256i v5 = _mm256_add_epi32(v4, step), v6 = _mm256_add_epi32(v5, step);
    const __m256i v7 = _mm256_add_epi32(v6, step);
    const __m256i w0 = ShadeBytes8(c, v1, v2, v3), w1 = ShadeBytes8(v4, v5, v6, v7);
    const __m256i rows0145 = _mm256_unpacklo_epi32(w0, w1);
    const __m256i rows2367 = _mm256_unpackhi_epi32(w0, w1);

    const __m256i lines =
        _mm256_setr_epi32(0, kFrameWidth, 2 * kFrameWidth, 3 * kFrameWidth, 4 * kFrameWidth,
                          5 * kFrameWidth, 6 * kFrameWidth, 7 * kFrameWidth);
    __m256i column = _mm256_srai_epi32(start, 16);
    __m256i taken = _mm256_slli_epi32(_mm256_min_epi32(n, eight), 3);
    __m256i inside = _mm256_set1_epi32(-1);
    if constexpr (kEnd != GroupEnd::Full) {
        inside =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        column = _mm256_and_si256(column, inside);
        taken = _mm256_and_si256(taken, inside);
    }
    alignas(32) std::int32_t offset[8], mask[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset), _mm256_add_epi32(column, lines));
    _mm256_store_si256(reinterpret_cast<__m256i*>(mask), taken);
    const std::uint8_t* const bytes = &kFirstBytes[0][0];
    std::uint8_t* at[8];
    alignas(16) std::uint8_t spare[16];
    for (int k = 0; k < 8; ++k) {
        at[k] = line + offset[k];
        if constexpr (kEnd == GroupEnd::Spare) at[k] = k < left ? at[k] : spare;
    }
    const __m128i rows[4] = {_mm256_castsi256_si128(rows0145), _mm256_castsi256_si128(rows2367),
                             _mm256_extracti128_si256(rows0145, 1),
                             _mm256_extracti128_si256(rows2367, 1)};
    for (int k = 0; k < 8; k += 2) {
        GouraudPair8(at[k], at[k + 1], bytes + mask[k], bytes + mask[k + 1], rows[k / 2], rule);
    }

    // Rows longer than eight pixels: their next eight pixels the same way (the others take
    // none of the eight bytes after their first eight, which still lie in the frame), and
    // those longer than sixteen go on from their seventeenth.
    const __m256i longRows = _mm256_and_si256(_mm256_cmpgt_epi32(n, eight), inside);
    if (_mm256_movemask_epi8(longRows) != 0) {
        const __m256i v8 = _mm256_add_epi32(v7, step), v9 = _mm256_add_epi32(v8, step);
        const __m256i v10 = _mm256_add_epi32(v9, step), v11 = _mm256_add_epi32(v10, step);
        const __m256i v12 = _mm256_add_epi32(v11, step), v13 = _mm256_add_epi32(v12, step);
        const __m256i v14 = _mm256_add_epi32(v13, step), v15 = _mm256_add_epi32(v14, step);
        const __m256i w2 = ShadeBytes8(v8, v9, v10, v11), w3 = ShadeBytes8(v12, v13, v14, v15);
        const __m256i more0145 = _mm256_unpacklo_epi32(w2, w3);
        const __m256i more2367 = _mm256_unpackhi_epi32(w2, w3);
        const __m256i beyond = _mm256_max_epi32(_mm256_sub_epi32(n, eight), _mm256_setzero_si256());
        alignas(32) std::int32_t mask2[8];
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(mask2),
            _mm256_and_si256(_mm256_slli_epi32(_mm256_min_epi32(beyond, eight), 3), inside));
        const __m128i more[4] = {_mm256_castsi256_si128(more0145), _mm256_castsi256_si128(more2367),
                                 _mm256_extracti128_si256(more0145, 1),
                                 _mm256_extracti128_si256(more2367, 1)};
        for (int k = 0; k < 8; k += 2) {
            GouraudPair8(at[k] + 8, at[k + 1] + 8, bytes + mask2[k], bytes + mask2[k + 1],
                         more[k / 2], rule);
        }
        const __m256i longerRows =
            _mm256_and_si256(_mm256_cmpgt_epi32(n, _mm256_set1_epi32(16)), inside);
        if (_mm256_movemask_epi8(longerRows) != 0) {
            alignas(32) std::int32_t count[8];
            alignas(32) std::uint32_t c16[8], d16[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(count), _mm256_and_si256(n, longerRows));
            _mm256_store_si256(reinterpret_cast<__m256i*>(c16), _mm256_add_epi32(v15, step));
            _mm256_store_si256(reinterpret_cast<__m256i*>(d16), step);
            for (int k = 0; k < 8; ++k) {
                if (count[k] > 16) GouraudWide(at[k] + 16, count[k] - 16, c16[k], d16[k], rule);
            }
        }
    }
}

// GouraudRowsByFour, eight rows at a time.
template <bool kNarrow, class PixelRule>
ENGINE3D_AVX2_INLINE void GouraudRowsByEight(std::uint8_t* frame, GouraudCorner top,
                                             GouraudCorner mid, GouraudCorner bot, std::int32_t h1,
                                             std::int32_t h2, PixelRule rule) {
    const std::int32_t h = h1 + h2;
    // Edge slopes, ((to - from) * 65536) div rows, in double precision (DivTrunc): the long edge
    // and the upper short one in one division, the lower short one in another. The differences
    // are taken in 16-bit lanes, which wrap as the rule says, and enter as their value * 65536.
    // A half without rows gets a slope that no row uses.
    const auto pair = [](GouraudCorner p) {
        return static_cast<int>(static_cast<std::uint16_t>(p.x) |
                                static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.c)) << 16);
    };
    const int t = pair(top), m = pair(mid), b = pair(bot);
    const __m128i diffs = _mm_sub_epi16(_mm_setr_epi32(b, m, b, 0), _mm_setr_epi32(t, t, m, 0));
    const __m128i upper = _mm_unpacklo_epi16(_mm_setzero_si128(), diffs);  // dxL, dcL, dxS1, dcS1
    const __m128i lower = _mm_unpackhi_epi16(_mm_setzero_si128(), diffs);  // dxS2, dcS2, 0, 0
    const std::int32_t rows1 = h1 > 0 ? h1 : 1, rows2 = h2 > 0 ? h2 : 1;
    const __m128i d1 = _mm256_cvttpd_epi32(_mm256_div_pd(
        _mm256_cvtepi32_pd(upper), _mm256_cvtepi32_pd(_mm_setr_epi32(h, h, rows1, rows1))));
    const __m128i d2 = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(lower), _mm_set1_pd(rows2)));
    const __m256i slopes = _mm256_inserti128_si256(_mm256_castsi128_si256(d1), d2, 1);

    // Row r: the long edge at top + r * dL, the upper short edge at top + r * dS1, the lower one
    // at mid + (r - h1) * dS2, all modulo 2^32 like the additions of the walk.
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i below = _mm256_sub_epi32(ramp, _mm256_set1_epi32(h1));
    const __m256i topX = _mm256_set1_epi32(ToFixed(top.x)),
                  topC = _mm256_set1_epi32(ToFixed(top.c));
    EightRows e;
    e.row = ramp;
    e.dxL = LaneOf(slopes, 0);
    e.dcL = LaneOf(slopes, 1);
    e.dxS1 = LaneOf(slopes, 2);
    e.dcS1 = LaneOf(slopes, 3);
    e.dxS2 = LaneOf(slopes, 4);
    e.dcS2 = LaneOf(slopes, 5);
    e.xL = _mm256_add_epi32(topX, _mm256_mullo_epi32(ramp, e.dxL));
    e.cL = _mm256_add_epi32(topC, _mm256_mullo_epi32(ramp, e.dcL));
    e.xS1 = _mm256_add_epi32(topX, _mm256_mullo_epi32(ramp, e.dxS1));
    e.cS1 = _mm256_add_epi32(topC, _mm256_mullo_epi32(ramp, e.dcS1));
    e.xS2 = _mm256_add_epi32(_mm256_set1_epi32(ToFixed(mid.x)), _mm256_mullo_epi32(below, e.dxS2));
    e.cS2 = _mm256_add_epi32(_mm256_set1_epi32(ToFixed(mid.c)), _mm256_mullo_epi32(below, e.dcS2));
    e.dxL = _mm256_slli_epi32(e.dxL, 3);  // from here on: the steps over eight rows
    e.dcL = _mm256_slli_epi32(e.dcL, 3);
    e.dxS1 = _mm256_slli_epi32(e.dxS1, 3);
    e.dcS1 = _mm256_slli_epi32(e.dcS1, 3);
    e.dxS2 = _mm256_slli_epi32(e.dxS2, 3);
    e.dcS2 = _mm256_slli_epi32(e.dcS2, 3);

    const __m256i upperRows = _mm256_set1_epi32(h1);
    std::uint8_t* line = frame + top.y * kFrameWidth;
    std::int32_t left = h;
    for (; left > 8; left -= 8) {
        GouraudEightRows<kNarrow, GroupEnd::Full>(line, e, upperRows, left, rule);
        Advance(e);
        line += 8 * kFrameWidth;
    }
    // The last group's rows past the bottom corner: on the screen, or perhaps past row 199.
    if (bot.y - left + 8 <= kFrameHeight) {
        GouraudEightRows<kNarrow, GroupEnd::Masked>(line, e, upperRows, left, rule);
    } else {
        GouraudEightRows<kNarrow, GroupEnd::Spare>(line, e, upperRows, left, rule);
    }
}

// GouraudFill with the eight-row walk for on-screen triangles.
template <class PixelRule>
ENGINE3D_AVX2 inline void GouraudFillAvx2(std::uint8_t* frame, GouraudCorner p0, GouraudCorner p1,
                                          GouraudCorner p2, PixelRule rule) {
    GouraudCorner top, mid, bot;
    GouraudOrder(p0, p1, p2, top, mid, bot);
    const std::int32_t h1 = mid.y - top.y;
    const std::int32_t h2 = bot.y - mid.y;
    if (h1 + h2 == 0) return;
    if (GouraudOnScreen(top, mid, bot) && bot.y < kFrameHeight) {
        const int low = std::min({top.c, mid.c, bot.c}), high = std::max({top.c, mid.c, bot.c});
        if (high - low <= 255) {
            GouraudRowsByEight<true>(frame, top, mid, bot, h1, h2, rule);
        } else {
            GouraudRowsByEight<false>(frame, top, mid, bot, h1, h2, rule);
        }
    } else {
        GouraudOffScreen(frame, top, mid, bot, h1, h2, rule);
    }
}

}  // namespace engine3d::detail
