// The overblend effect: orbit tables, gradient palette, and the two shifted passes.
#include "parts/overblend/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"

namespace overblend {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(OrbitTables, TellingValues) {
    BuildOrbitTables();
    struct Entry {
        int i, sin, cos;
    };
    // Quarter points exact; 34 = trunc(20 + 14.14), 5 = trunc(20 - 14.14).
    for (Entry e : {Entry{0, 20, 40}, Entry{32, 34, 34}, Entry{64, 40, 20}, Entry{96, 34, 5},
                    Entry{128, 20, 0}, Entry{160, 5, 5}, Entry{192, 0, 20}, Entry{224, 5, 34}}) {
        EXPECT_EQ(OrbitSin[e.i], e.sin) << "OrbitSin[" << e.i << "]";
        EXPECT_EQ(OrbitCos[e.i], e.cos) << "OrbitCos[" << e.i << "]";
    }
    // The cosine is 0 exactly on 116..140 (below -0.95); 115 and 141 give 20 - 18.99.
    for (int i = 115; i <= 141; ++i) {
        EXPECT_EQ(OrbitCos[i], (i == 115 || i == 141) ? 1 : 0) << "OrbitCos[" << i << "]";
    }
    for (int i = 0; i < 256; ++i) {
        ASSERT_LE(OrbitSin[i], 40);
        ASSERT_LE(OrbitCos[i], 40);
    }
}

TEST(BlockPalette, SixteenGradientsOfSixteenthSteps) {
    machine::CreateLocal();
    partlib::InitLibrary();
    partlib::SetMode13();  // the mode's default colours, every one to be overwritten
    SetBlockPalette();
    std::uint8_t pal[768];
    partlib::GetPalette(0, 256, pal);
    struct Entry {
        int index, r, g, b;
    };
    const Entry cases[] = {
        {16, 0, 4, 1},    {17, 0, 3, 1},    {31, 3, 0, 4},    {34, 0, 7, 2},    {128, 0, 32, 8},
        {142, 21, 4, 29}, {143, 24, 0, 32},  // 16i + 14 short of 16i + 15
        {240, 0, 60, 15}, {241, 2, 56, 17}, {242, 5, 52, 20}, {254, 39, 7, 54}, {255, 45, 0, 60},
    };
    for (const Entry& e : cases) {
        EXPECT_EQ(pal[3 * e.index], e.r) << "register " << e.index;
        EXPECT_EQ(pal[3 * e.index + 1], e.g) << "register " << e.index;
        EXPECT_EQ(pal[3 * e.index + 2], e.b) << "register " << e.index;
    }
    for (int i = 0; i < 16 * 3; ++i) EXPECT_EQ(pal[i], 0) << "block 0, byte " << i;
}

// A frame buffer with a guard band on either side that no pass may touch, `shift` bytes off
// the 16-byte boundary (the passes work in 16-byte pieces from the boundaries on).
struct Guarded {
    static constexpr int kGuard = 4096;
    static constexpr std::uint8_t kCanary = 0xA5;
    explicit Guarded(int shift) : shift(shift) {}
    int shift;
    Bytes bytes = Bytes(kFrameBytes + 2 * kGuard + 16, kCanary);
    std::uint8_t* frame() {
        auto* base = bytes.data() + kGuard;
        return base + ((-reinterpret_cast<std::uintptr_t>(base) + shift) & 15);
    }
    std::uint8_t& at(int x, int y) { return frame()[y * kWidth + x]; }
    bool GuardsIntact() {
        const auto first = bytes.begin() + (frame() - bytes.data());
        const auto canary = [](std::uint8_t b) { return b == kCanary; };
        return std::all_of(bytes.begin(), first, canary) &&
               std::all_of(first + kFrameBytes, bytes.end(), canary);
    }
};

// A source whose bytes name their place, so a misplaced byte shows: 1 + (x + 3y) mod 200.
Bytes NumberedSource() {
    Bytes src(kFrameBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) src[y * kWidth + x] = 1 + (x + 3 * y) % 200;
    return src;
}

struct ShiftCase {
    std::uint16_t offX, offY;
};

TEST(AddShifted, AddsTheMovedSourceModulo256AndLeavesTheRest) {
    const Bytes src = NumberedSource();
    for (ShiftCase c : {ShiftCase{0, 0}, ShiftCase{2, 1}, ShiftCase{40, 40}, ShiftCase{319, 199},
                        ShiftCase{320, 0}, ShiftCase{0, 200}, ShiftCase{1000, 65535}}) {
        for (int shift : {0, 5}) {
            SCOPED_TRACE(::testing::Message() << "offsets " << c.offX << "," << c.offY << ", frame "
                                              << shift << " bytes off the boundary");
            Guarded dest(shift);
            for (int p = 0; p < kFrameBytes; ++p) dest.frame()[p] = 100;
            AddShifted(src.data(), dest.frame(), c.offX, c.offY);
            ASSERT_TRUE(dest.GuardsIntact());
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const bool covered = x >= c.offX && y >= c.offY;
                    // Sources above 155 wrap: 100 + 200 = 44.
                    const int want =
                        covered ? (100 + src[(y - c.offY) * kWidth + x - c.offX]) % 256 : 100;
                    ASSERT_EQ(dest.at(x, y), want) << "at " << x << "," << y;
                }
            }
        }
    }
}

TEST(DecayShifted, StampsNonZeroSourceBytesAndDecaysEverythingElseOnce) {
    // Source: zero on even columns, numbered on odd ones. Dest: values that show one decay
    // (v - 16, 0 below 16) and never a second one.
    Bytes src = NumberedSource();
    for (int p = 0; p < kFrameBytes; p += 2) src[p] = 0;
    const std::uint8_t before[] = {0, 15, 16, 17, 40, 255};
    const std::uint8_t after[] = {0, 0, 0, 1, 24, 239};
    auto destValue = [&](int x, int y) { return (x + 7 * y) % 6; };  // an index into before
    for (ShiftCase c : {ShiftCase{0, 0}, ShiftCase{3, 2}, ShiftCase{80, 40}, ShiftCase{319, 199},
                        ShiftCase{320, 0}, ShiftCase{0, 200}, ShiftCase{1000, 65535}}) {
        for (int shift : {0, 5}) {
            SCOPED_TRACE(::testing::Message() << "offsets " << c.offX << "," << c.offY << ", frame "
                                              << shift << " bytes off the boundary");
            Guarded dest(shift);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) dest.at(x, y) = before[destValue(x, y)];
            DecayShifted(src.data(), dest.frame(), c.offX, c.offY);
            ASSERT_TRUE(dest.GuardsIntact());
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const bool covered = x >= c.offX && y >= c.offY;
                    const int s = covered ? src[(y - c.offY) * kWidth + x - c.offX] : 0;
                    const int want = s != 0 ? s : after[destValue(x, y)];
                    ASSERT_EQ(dest.at(x, y), want) << "at " << x << "," << y;
                }
            }
        }
    }
}

// With this picture's values (mask 16v, picture v, v <= 15) a stamped pixel is at most 240 and
// every frame takes 16 off what it adds at most 15 to: no sum ever wraps past 255, whatever
// the offsets. Checked over the last two scenes' orbit with a picture of 15s and 0s.
TEST(BlendFrame, SumsNeverWrapWithASixteenLevelPicture) {
    machine::CreateLocal();
    partlib::InitLibrary();
    BuildOrbitTables();
    Bytes picture(kFrameBytes), mask(kFrameBytes), frame(kFrameBytes, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            picture[y * kWidth + x] = ((x / 7 + y / 5) % 3 == 0) ? 0 : 15;
            mask[y * kWidth + x] = static_cast<std::uint8_t>(picture[y * kWidth + x] * 16);
        }
    std::uint8_t b = 52;
    std::uint16_t c = 160;
    Bytes decayed(kFrameBytes);
    for (int i = 0; i < 266; ++i) {
        const std::uint8_t low = static_cast<std::uint8_t>(c);
        const std::uint16_t dx = 2 * OrbitSin[low], dy = OrbitCos[b];
        DecayShifted(mask.data(), frame.data(), dx, dy);
        decayed = frame;
        AddShifted(picture.data(), frame.data(), OrbitCos[b], OrbitSin[b]);
        for (int p = 0; p < kFrameBytes; ++p) {
            ASSERT_GE(frame[p], decayed[p]) << "frame " << i << ", pixel " << p << " wrapped";
        }
        b = static_cast<std::uint8_t>(b + 6);
        c = static_cast<std::uint16_t>(c + 3);
    }
}

}  // namespace
}  // namespace overblend
