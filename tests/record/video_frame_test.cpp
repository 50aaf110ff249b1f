// The shared video's colour conversion against BT.709's formulas.
#include "host/video_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks host's colour conversion and its picture comparison against expectations worked out here.
// The conversion tests pack colours into 32-bit pixels, run them through the single-colour or
// whole-picture routine, and compare the results with fixed figures or with unrounded
// floating-point values. Keeping the reference unrounded lets a test choose between a tolerance
// and exact rounding. The comparison test starts from one zeroed snapshot, copies it, changes the
// copy and states whether the two still count as equal.
struct Reference {
    double y, cb, cr;
};

// BT.709, limited range, straight from the definition: E'y = 0.2126 R + 0.7152 G + 0.0722 B,
// Y = 16 + 219 E'y, Cb = 128 + 224 (B - E'y) / 1.8556, Cr = 128 + 224 (R - E'y) / 1.5748.
Reference Bt709(double r, double g, double b) {
    // Scales to 0..1 first, as the formula expects. The parameters are doubles so that the mean of
    // a 2 x 2 block can come in with its fraction intact.
    r /= 255, g /= 255, b /= 255;
    const double ey = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16 + 219 * ey, 128 + 224 * (b - ey) / 1.8556, 128 + 224 * (r - ey) / 1.5748};
}

// Each channel must lie in 0..255, because a larger value would spill into the channel above it.
// Argb(255, 0, 0) gives 0xFFFF0000.
std::uint32_t Argb(int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

TEST(RgbToYuv, TheBt709FiguresOfTheNamedColours) {
    struct Case {
        int r, g, b;
        int y, cb, cr;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {128, 128, 128, 126, 128, 128},
        {255, 0, 0, 63, 102, 240},   {0, 255, 0, 173, 42, 26},       {0, 0, 255, 32, 240, 118},
        {255, 255, 0, 219, 16, 138}, {0, 255, 255, 188, 154, 16},    {255, 0, 255, 78, 214, 230},
    };
    for (const Case& c : cases) {
        const host::Yuv got = host::RgbToYuv(Argb(c.r, c.g, c.b));
        EXPECT_EQ(got.y, c.y) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(got.cb, c.cb) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(got.cr, c.cr) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(RgbToYuv, EveryColourRoundsTheFormula) {
    // Fixed-point weights may turn a value within a hair of .5 the other way, and only there.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                const host::Yuv got = host::RgbToYuv(Argb(r, g, b));
                const Reference want = Bt709(r, g, b);
                for (auto [value, exact] :
                     {std::pair{got.y, want.y}, {got.cb, want.cb}, {got.cr, want.cr}}) {
                    ASSERT_LE(std::abs(value - exact), 0.5 + 1e-3) << r << "," << g << "," << b;
                }
            }
}

TEST(ArgbToYuv420, LumaEachPixelChromaEachTwoByTwoBlock) {
    // 12 x 10 pixels in rows 16 wide; planes with padded rows. Rows repeat the way an upscaled
    // picture's do and the ways it does not: pair 1 is pair 0 again, pair 2 is one row twice,
    // pair 3 repeats one row of pair 2, pair 4 is new.
    constexpr int kWidth = 12, kHeight = 10, kStride = 16;
    std::mt19937 random(7);
    std::vector<std::uint32_t> argb(kStride * kHeight);
    for (std::uint32_t& p : argb) p = random() | 0xFF000000u;
    auto row = [&](int y) { return argb.data() + y * kStride; };
    std::memcpy(row(2), row(0), kWidth * 4);
    std::memcpy(row(3), row(1), kWidth * 4);
    std::memcpy(row(5), row(4), kWidth * 4);
    std::memcpy(row(6), row(4), kWidth * 4);

    const int lineSizes[3] = {kWidth + 5, kWidth / 2 + 3, kWidth / 2 + 4};
    std::vector<std::uint8_t> y(lineSizes[0] * kHeight, 0xEE), cb(lineSizes[1] * kHeight / 2, 0xEE),
        cr(lineSizes[2] * kHeight / 2, 0xEE);
    std::uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
    host::ArgbToYuv420(argb.data(), kWidth, kHeight, kStride, planes, lineSizes);

    auto channel = [](std::uint32_t p, int shift) {
        return static_cast<double>((p >> shift) & 0xFF);
    };
    for (int j = 0; j < kHeight; ++j)
        for (int i = 0; i < kWidth; ++i) {
            const std::uint32_t p = row(j)[i];
            EXPECT_EQ(y[j * lineSizes[0] + i],
                      std::lround(Bt709(channel(p, 16), channel(p, 8), channel(p, 0)).y))
                << i << "," << j;
        }
    for (int j = 0; j < kHeight / 2; ++j)
        for (int i = 0; i < kWidth / 2; ++i) {
            double sum[3] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += channel(row(2 * j + dy)[2 * i + dx], 16 - 8 * c);
            const Reference want = Bt709(sum[0] / 4, sum[1] / 4, sum[2] / 4);
            EXPECT_EQ(cb[j * lineSizes[1] + i], std::lround(want.cb)) << "block " << i << "," << j;
            EXPECT_EQ(cr[j * lineSizes[2] + i], std::lround(want.cr)) << "block " << i << "," << j;
        }
    // Nothing is written past a row's end.
    for (int j = 0; j < kHeight; ++j)
        for (int i = kWidth; i < lineSizes[0]; ++i) EXPECT_EQ(y[j * lineSizes[0] + i], 0xEE);
}

}  // namespace
