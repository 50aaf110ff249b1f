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

// Renews the pixels of one row whose column has the parity c0, from the row below it. Each
// result reads only the row below and the pixel itself (the two row-end wraps reach the last
// pixel of this row, or the first of the row after next, neither of them renewed here), so the
// 160 results of a row are independent: sixteen columns at a time, all sixteen means worked
// out in 16 bits and the ones of the other parity put back as they were.
void BlurRow(std::uint8_t* row, int c0) {
    const std::uint8_t* below = row + kStride;
    const __m128i zero = _mm_setzero_si128();
    // 0xFF in the bytes whose column has the parity c0 (every block starts at an even column).
    const __m128i renew =
        c0 == 0 ? _mm_set1_epi16(0x00FF) : _mm_set1_epi16(static_cast<short>(0xFF00));
    for (int x = 0; x < kStride; x += 16) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x - 1));
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + 1));
        const __m128i self = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i sumLo = _mm_add_epi16(
            _mm_add_epi16(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(under, zero)),
            _mm_add_epi16(_mm_unpacklo_epi8(right, zero), _mm_unpacklo_epi8(self, zero)));
        const __m128i sumHi = _mm_add_epi16(
            _mm_add_epi16(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(under, zero)),
            _mm_add_epi16(_mm_unpackhi_epi8(right, zero), _mm_unpackhi_epi8(self, zero)));
        // Four bytes sum to at most 1,020: the quarter fits a byte again.
        const __m128i mean = _mm_packus_epi16(_mm_srli_epi16(sumLo, 2), _mm_srli_epi16(sumHi, 2));
        const __m128i out = _mm_or_si128(_mm_and_si128(renew, mean), _mm_andnot_si128(renew, self));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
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
        BlurRow(screen + std::ptrdiff_t{r} * kStride, k % 2);
    }
}

}  // namespace fire
