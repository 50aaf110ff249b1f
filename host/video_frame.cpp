// RGB to BT.709 yuv420p in fixed point.
#include "host/video_frame.h"

#include <cstring>

namespace host {

namespace {

// BT.709's luma weights.
constexpr double kKr = 0.2126, kKb = 0.0722;
// Limited range: Y spans 219 steps above 16, Cb and Cr 224 steps around 128.
constexpr double kLumaScale = 219.0 / 255.0, kChromaScale = 224.0 / 255.0;
// The largest case is Chroma with four colours: its offset 128 << 22 is 2^29 and the weighted sum
// adds at most 448 * 2^20, about 1.0e9 together and under 2^31. With a shift of 22 here the same
// sum would reach about 4.0e9 and overflow.
constexpr int kShift = 20;  // room for the sums of four colours in 32 bits

constexpr int Fixed(double v) {
    return static_cast<int>(v * (1 << kShift) + (v < 0 ? -0.5 : 0.5));
}

// Green takes what the rounding of the other two leaves, so that white is exactly 235 and every
// grey has Cb = Cr = 128.
constexpr int kYr = Fixed(kLumaScale * kKr), kYb = Fixed(kLumaScale * kKb),
              kYg = Fixed(kLumaScale) - kYr - kYb;
constexpr int kCbR = Fixed(-kChromaScale * kKr / (2 * (1 - kKb))), kCbB = Fixed(kChromaScale / 2),
              kCbG = -kCbR - kCbB;
constexpr int kCrB = Fixed(-kChromaScale * kKb / (2 * (1 - kKr))), kCrR = Fixed(kChromaScale / 2),
              kCrG = -kCrR - kCrB;

// The added half turns the truncating shift into rounding. For white the weights sum to Fixed(219
// / 255), times 255 gives 219 in fixed point, and 16 more makes 235.
constexpr int kLumaOffset = (16 << kShift) + (1 << (kShift - 1));

inline int R(std::uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
inline int G(std::uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
inline int B(std::uint32_t c) {
    return static_cast<int>(c & 0xFF);
}

inline std::uint8_t Luma(std::uint32_t c) {
    return static_cast<std::uint8_t>((kYr * R(c) + kYg * G(c) + kYb * B(c) + kLumaOffset) >>
                                     kShift);
}

// Cb or Cr from sums of `2^log2Count` colours: their mean, rounded.
template <int kR, int kG, int kB, int kLog2Count>
inline std::uint8_t Chroma(int r, int g, int b) {
    // The larger shift also divides by the number of colours summed, so callers pass plain sums
    // and not means.
    constexpr int shift = kShift + kLog2Count;
    // The offset keeps the total positive before the shift: the weighted part goes down to -112,
    // which gives 16, and up to 112, which gives 240.
    constexpr int offset = (128 << shift) + (1 << (shift - 1));
    return static_cast<std::uint8_t>((kR * r + kG * g + kB * b + offset) >> shift);
}

void LumaRow(const std::uint32_t* in, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) out[x] = Luma(in[x]);
}

// The chroma of rows `a` and `b` (b may be a), each sample the mean of a 2 x 2 block.
void ChromaRow(const std::uint32_t* a, const std::uint32_t* b, int width, std::uint8_t* cb,
               std::uint8_t* cr) {
    for (int x = 0; x < width / 2; ++x) {
        const std::uint32_t p = a[2 * x], q = a[2 * x + 1], s = b[2 * x], t = b[2 * x + 1];
        const int r = R(p) + R(q) + R(s) + R(t);
        const int g = G(p) + G(q) + G(s) + G(t);
        const int bl = B(p) + B(q) + B(s) + B(t);
        cb[x] = Chroma<kCbR, kCbG, kCbB, 2>(r, g, bl);
        cr[x] = Chroma<kCrR, kCrG, kCrB, 2>(r, g, bl);
    }
}

bool SameRow(const std::uint32_t* a, const std::uint32_t* b, int width) {
    // The alpha byte is compared as well. Rows that differ only there are converted again, with
    // the same result.
    return std::memcmp(a, b, static_cast<std::size_t>(width) * sizeof *a) == 0;
}

}  // namespace

// A block of four equal colours gives the same chroma here as in ArgbToYuv420, because both the
// sum and the offset there are exactly four times as large.
Yuv RgbToYuv(std::uint32_t argb) {
    const int r = R(argb), g = G(argb), b = B(argb);
    return {Luma(argb), Chroma<kCbR, kCbG, kCbB, 0>(r, g, b), Chroma<kCrR, kCrG, kCrB, 0>(r, g, b)};
}

void ArgbToYuv420(const std::uint32_t* argb, int width, int height, int stride,
                  std::uint8_t* const planes[3], const int lineSizes[3]) {
    const std::size_t rowBytes = static_cast<std::size_t>(width), chromaBytes = rowBytes / 2;
    for (int pair = 0; pair < height / 2; ++pair) {
        const std::uint32_t* a = argb + static_cast<std::size_t>(2 * pair) * stride;
        const std::uint32_t* b = a + stride;
        std::uint8_t* ya = planes[0] + static_cast<std::size_t>(2 * pair) * lineSizes[0];
        std::uint8_t* yb = ya + lineSizes[0];
        std::uint8_t* cb = planes[1] + static_cast<std::size_t>(pair) * lineSizes[1];
        std::uint8_t* cr = planes[2] + static_cast<std::size_t>(pair) * lineSizes[2];
        if (pair > 0 && SameRow(a, a - 2 * stride, width) && SameRow(b, b - 2 * stride, width)) {
            std::memcpy(ya, ya - 2 * lineSizes[0], rowBytes);
            std::memcpy(yb, yb - 2 * lineSizes[0], rowBytes);
            std::memcpy(cb, cb - lineSizes[1], chromaBytes);
            std::memcpy(cr, cr - lineSizes[2], chromaBytes);
            continue;
        }
        LumaRow(a, width, ya);
        if (SameRow(a, b, width)) {
            std::memcpy(yb, ya, rowBytes);
        } else {
            LumaRow(b, width, yb);
        }
        ChromaRow(a, b, width, cb, cr);
    }
}

}  // namespace host
