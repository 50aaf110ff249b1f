// The overblend effect's tables, palette and the two shifted passes over the frame buffer.
#include "parts/overblend/blend.h"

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

// One gradient block down: v - 16, or 0 when v < 16.
inline std::uint8_t Decay(std::uint8_t v) {
    return static_cast<std::uint8_t>(v < 16 ? 0 : v - 16);
}

void DecayBytes(std::uint8_t* p, int count) {
    for (int i = 0; i < count; ++i) p[i] = Decay(p[i]);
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
        const std::uint8_t* s = src + r * kWidth;
        std::uint8_t* d = dest + (r + offY) * kWidth + offX;
        for (int x = 0; x < width; ++x) d[x] = static_cast<std::uint8_t>(d[x] + s[x]);
    }
}

void DecayShifted(const std::uint8_t* src, std::uint8_t* dest, std::uint16_t offX,
                  std::uint16_t offY) {
    const int top = std::min<int>(offY, kHeight);
    DecayBytes(dest, top * kWidth);
    const int left = std::min<int>(offX, kWidth);
    const int width = kWidth - left;
    for (int r = 0; r < kHeight - top; ++r) {
        const std::uint8_t* s = src + r * kWidth;
        std::uint8_t* row = dest + (r + top) * kWidth;
        DecayBytes(row, left);
        std::uint8_t* d = row + left;
        for (int x = 0; x < width; ++x) d[x] = s[x] != 0 ? s[x] : Decay(d[x]);
    }
}

void BlendFrame(const std::uint8_t* maskBuffer, const std::uint8_t* pictureBuffer,
                std::uint8_t* frameBuffer, BlendOffsets offsets) {
    DecayShifted(maskBuffer, frameBuffer, offsets.dx, offsets.dy);
    AddShifted(pictureBuffer, frameBuffer, offsets.ax, offsets.ay);
    partlib::CopyToScreen(frameBuffer);
}

}  // namespace overblend
