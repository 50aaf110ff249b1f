// The overblend effect's tables, palette and the two shifted passes over the frame buffer.
#include "parts/overblend/blend.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "partlib/partlib.h"

namespace overblend {

std::uint16_t OrbitSin[256];
std::uint16_t OrbitCos[256];

namespace {

// trunc(s * 20 + 20) for a sine or cosine s. In double arithmetic the quarter points land a
// hair off their whole values (cos(3 pi / 2) is -1.8e-16, so 20 would become 19); the tables
// take the exact values there. No other entry comes near a whole number: a sine of a rational
// multiple of pi is rational only at 0, 1/2 and 1 in size, and 1/2 falls between entries.
std::uint16_t OrbitEntry(double s) {
    const double v = s * 20 + 20;
    const double whole = std::nearbyint(v);
    return static_cast<std::uint16_t>(std::fabs(v - whole) < 1e-9 ? whole : std::trunc(v));
}

// One gradient block down: v - 16, or 0 when v < 16 (an unsigned saturating subtraction).
inline std::uint8_t Decay(std::uint8_t v) {
    return static_cast<std::uint8_t>(v < 16 ? 0 : v - 16);
}

// The three byte loops, sixteen bytes at a time (SSE2 is the least the show runs on): one by
// one up to the first 16-byte boundary of the destination, so that the stores never straddle
// cache lines whatever the offset, then in vectors, then the rest one by one.
inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(std::uint8_t* p, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}
inline int HeadBytes(const std::uint8_t* d, int count) {
    return std::min(count, static_cast<int>(-reinterpret_cast<std::uintptr_t>(d) & 15));
}

void DecayBytes(std::uint8_t* p, int count) {
    const __m128i block = _mm_set1_epi8(16);
    int i = HeadBytes(p, count);
    for (int h = 0; h < i; ++h) p[h] = Decay(p[h]);
    for (; i + 16 <= count; i += 16) Store(p + i, _mm_subs_epu8(Load(p + i), block));
    for (; i < count; ++i) p[i] = Decay(p[i]);
}

// d = s where s is not 0, d decayed where it is: s | (s == 0 ? decayed d : 0).
inline std::uint8_t StampOrDecay(std::uint8_t s, std::uint8_t d) {
    return s != 0 ? s : Decay(d);
}
void StampOrDecay(const std::uint8_t* s, std::uint8_t* d, int count) {
    const __m128i block = _mm_set1_epi8(16);
    const __m128i zero = _mm_setzero_si128();
    int i = HeadBytes(d, count);
    for (int h = 0; h < i; ++h) d[h] = StampOrDecay(s[h], d[h]);
    for (; i + 16 <= count; i += 16) {
        const __m128i src = Load(s + i);
        const __m128i empty = _mm_cmpeq_epi8(src, zero);
        Store(d + i, _mm_or_si128(src, _mm_and_si128(empty, _mm_subs_epu8(Load(d + i), block))));
    }
    for (; i < count; ++i) d[i] = StampOrDecay(s[i], d[i]);
}

// d += s byte by byte, wrapping at 256.
void AddBytes(const std::uint8_t* s, std::uint8_t* d, int count) {
    int i = HeadBytes(d, count);
    for (int h = 0; h < i; ++h) d[h] = static_cast<std::uint8_t>(d[h] + s[h]);
    for (; i + 16 <= count; i += 16) Store(d + i, _mm_add_epi8(Load(d + i), Load(s + i)));
    for (; i < count; ++i) d[i] = static_cast<std::uint8_t>(d[i] + s[i]);
}

}  // namespace

void BuildOrbitTables() {
    for (int i = 0; i < 256; ++i) {
        const double angle = i * std::numbers::pi / 128;
        OrbitSin[i] = OrbitEntry(std::sin(angle));
        OrbitCos[i] = OrbitEntry(std::cos(angle));
    }
}

void SetBlockPalette() {
    using partlib::SetColor;
    for (int i = 0; i < 16; ++i) {
        SetColor(static_cast<std::uint8_t>(16 * i), 0, static_cast<std::uint8_t>(4 * i),
                 static_cast<std::uint8_t>(i));
        SetColor(static_cast<std::uint8_t>(16 * i + 15), static_cast<std::uint8_t>(3 * i), 0,
                 static_cast<std::uint8_t>(4 * i));
    }
    std::uint8_t pal[768];
    partlib::GetPalette(0, 256, pal);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* first = pal + 3 * (16 * i);
        const std::uint8_t* last = pal + 3 * (16 * i + 15);
        for (int j = 1; j <= 14; ++j) {
            // first + j * (last - first) / 16: a step of a sixteenth, accumulated exactly, is
            // never negative here, so the division truncates like the original's Trunc.
            std::uint8_t c[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = static_cast<std::uint8_t>((16 * first[k] + j * (last[k] - first[k])) / 16);
            }
            SetColor(static_cast<std::uint8_t>(16 * i + j), c[0], c[1], c[2]);
        }
    }
}

void AddShifted(const std::uint8_t* src, std::uint8_t* dest, std::uint16_t offX,
                std::uint16_t offY) {
    if (offX >= kWidth || offY >= kHeight) return;
    const int width = kWidth - offX;
    for (int r = 0; r < kHeight - offY; ++r) {
        AddBytes(src + r * kWidth, dest + (r + offY) * kWidth + offX, width);
    }
}

void DecayShifted(const std::uint8_t* src, std::uint8_t* dest, std::uint16_t offX,
                  std::uint16_t offY) {
    const int top = std::min<int>(offY, kHeight);
    DecayBytes(dest, top * kWidth);
    const int left = std::min<int>(offX, kWidth);
    const int width = kWidth - left;
    for (int r = 0; r < kHeight - top; ++r) {
        std::uint8_t* row = dest + (r + top) * kWidth;
        DecayBytes(row, left);
        StampOrDecay(src + r * kWidth, row + left, width);
    }
}

void BlendFrame(const std::uint8_t* maskBuffer, const std::uint8_t* pictureBuffer,
                std::uint8_t* frameBuffer, BlendOffsets offsets) {
    DecayShifted(maskBuffer, frameBuffer, offsets.dx, offsets.dy);
    AddShifted(pictureBuffer, frameBuffer, offsets.ax, offsets.ay);
    partlib::CopyToScreen(frameBuffer);
}

}  // namespace overblend
