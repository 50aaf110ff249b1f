// The fire palette and the fire step.
#include "parts/fire/fire_effects.h"

#include <emmintrin.h>

#include <cstddef>

#include "partlib/screen.h"

namespace fire {

namespace {

constexpr int kStride = 320;
constexpr int kTopK = 100;  // the loop counts k from here down to 0

void FireColor(int i, int r, int g, int b) {
    partlib::SetColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(r),
                      static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

__m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Renews the pixels of one row whose column has the parity C0, from the row below it. Each
// result reads only the row below and the pixel itself (the two row-end wraps reach the last
// pixel of this row, or the first of the row after next, neither of them renewed here), so the
// 160 results of a row are independent. Sixteen columns at a time, seen as eight 16-bit lanes:
// lane j holds columns 2j (low byte) and 2j + 1 (high byte), so the eight renewed pixels of a
// block and their neighbours below are the lanes' bytes, and the neighbour that lies in the
// next lane over is a lane shift away. The blocks are read where the row below was written,
// sixteen bytes at the same offsets, so each load picks up its store at once.
template <int C0>
void BlurRow(std::uint8_t* row) {
    const std::uint8_t* below = row + kStride;
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    // Lane 7 of the block before the first: the byte in front of the row below, in linear
    // addressing the last pixel of this row.
    __m128i prevHigh = _mm_insert_epi16(_mm_setzero_si128(), row[kStride - 1], 7);
    __m128i under = Load(below);
    for (int x = 0; x < kStride; x += 16) {
        // The byte behind the last block of the row below: the first pixel of the row after it.
        const __m128i next =
            x + 16 < kStride ? Load(below + x + 16) : _mm_cvtsi32_si128(below[kStride]);
        const __m128i self = Load(row + x);
        const __m128i underLow = _mm_and_si128(under, lowBytes);
        const __m128i underHigh = _mm_srli_epi16(under, 8);
        // The sum of four bytes is at most 1,020, and its quarter fits a byte again.
        if constexpr (C0 == 0) {
            // Column 2j: below it 2j (low), its right 2j + 1 (high), its left 2j - 1 (the high
            // byte of the lane before).
            const __m128i left =
                _mm_or_si128(_mm_slli_si128(underHigh, 2), _mm_srli_si128(prevHigh, 14));
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(underLow, underHigh),
                                              _mm_add_epi16(left, _mm_and_si128(self, lowBytes)));
            const __m128i kept = _mm_andnot_si128(lowBytes, self);
            Store(row + x, _mm_or_si128(kept, _mm_srli_epi16(sum, 2)));
        } else {
            // Column 2j + 1: below it 2j + 1 (high), its left 2j (low), its right 2j + 2 (the
            // low byte of the lane after).
            const __m128i nextLow = _mm_and_si128(next, lowBytes);
            const __m128i right =
                _mm_or_si128(_mm_srli_si128(underLow, 2), _mm_slli_si128(nextLow, 14));
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(underLow, underHigh),
                                              _mm_add_epi16(right, _mm_srli_epi16(self, 8)));
            const __m128i kept = _mm_and_si128(lowBytes, self);
            Store(row + x, _mm_or_si128(kept, _mm_slli_epi16(_mm_srli_epi16(sum, 2), 8)));
        }
        prevHigh = underHigh;
        under = next;
    }
}

}  // namespace

void SetFirePalette() {
    for (int i = 0; i <= 10; ++i) FireColor(i, 0, 0, 2 * i);
    for (int i = 11; i <= 20; ++i) FireColor(i, 0, 0, 2 * (20 - i));
    for (int i = 21; i <= 84; ++i) FireColor(i, i - 21, 0, 0);
    for (int i = 85; i <= 148; ++i) FireColor(i, 63, i - 85, 0);
    for (int i = 149; i <= 250; ++i) FireColor(i, 63, 63, (i - 148) / 2);
    for (int i = 251; i <= 255; ++i) FireColor(i, 63, 63, 0);
}

void FireStep(std::uint16_t& frameCounter, std::uint8_t* screen) {
    ++frameCounter;
    const int p = frameCounter & 1;
    for (int k = kTopK; k >= 0; --k) {
        const int r = k - p;
        if (r < 0) continue;  // one row above the screen on odd frames: never shown, not written
        std::uint8_t* row = screen + std::ptrdiff_t{r} * kStride;
        if (k % 2 == 0) {
            BlurRow<0>(row);
        } else {
            BlurRow<1>(row);
        }
    }
}

}  // namespace fire
