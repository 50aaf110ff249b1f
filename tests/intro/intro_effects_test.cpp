// The intro's tables, plasma tile, rotozoomer and zoom runs, checked against their rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "parts/intro/intro_motion.h"
#include "parts/intro/intro_tables.h"
#include "parts/intro/plasma_tile.h"
#include "parts/intro/rotozoom.h"

namespace intro {
namespace {

class IntroTables : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildZoomTables();
        BuildWaveTables();
    }
};

TEST_F(IntroTables, SampleValues) {
    struct Case {
        const char* table;
        int index;
        int value;
    };
    // The telling values of the tables.
    const Case cases[] = {
        {"ZoomSin", 64, 256},   {"ZoomCos", 128, -256},  {"ZoomRowU", 0, 0},
        {"ZoomRowU", 64, -307}, {"ZoomRowV", 0, 307},    {"WaveSmall", 0, 64},
        {"WaveSmall", 64, 127}, {"WaveLarge", 64, 255},  {"ZoomSin", 0, 0},
        {"ZoomCos", 0, 256},    {"ZoomRowV", 128, -307},
    };
    for (const Case& c : cases) {
        const std::string name = c.table;
        int got = 0;
        if (name == "ZoomSin") got = ZoomSin[c.index];
        if (name == "ZoomCos") got = ZoomCos[c.index];
        if (name == "ZoomRowU") got = ZoomRowU[c.index];
        if (name == "ZoomRowV") got = ZoomRowV[c.index];
        if (name == "WaveSmall") got = WaveSmall[c.index];
        if (name == "WaveLarge") got = WaveLarge[c.index];
        EXPECT_EQ(got, c.value) << c.table << "[" << c.index << "]";
    }
}

TEST_F(IntroTables, WaveRanges) {
    for (int i = 0; i < 512; ++i) {
        EXPECT_GE(WaveSmall[i], 1) << i;
        EXPECT_LE(WaveSmall[i], 127) << i;
    }
    for (int i = 0; i < 256; ++i) EXPECT_GE(WaveLarge[i], 1) << i;
}

// --- Rotozoom steps -----------------------------------------------------------------------------

TEST_F(IntroTables, RotozoomStepsTruncateTowardZero) {
    struct Case {
        std::uint16_t angle;
        std::int32_t zoom;
        std::uint16_t t1, t2, t3, t4;
    };
    const Case cases[] = {
        // Angle 0, zoom 128: one texel per pixel along a row, 307/256 texels per row.
        {0, 128, 256, 0, 0, 307},
        // Zoom 1: 256/128 = 2 and 307/128 = 2.4, truncated.
        {0, 1, 2, 0, 0, 2},
        // Half a turn at zoom 1: -256/128 = -2 and -307/128 = -2.4 truncated to -2, not -3.
        {128, 1, 0xFFFE, 0, 0, 0xFFFE},
        // Only the angle's low byte counts: 256 + 0 is angle 0.
        {256, 128, 256, 0, 0, 307},
    };
    for (const Case& c : cases) {
        const RotozoomSteps s = RotozoomStepsFor(c.angle, c.zoom);
        EXPECT_EQ(s.t1, c.t1) << "angle " << c.angle << " zoom " << c.zoom;
        EXPECT_EQ(s.t2, c.t2) << "angle " << c.angle << " zoom " << c.zoom;
        EXPECT_EQ(s.t3, c.t3) << "angle " << c.angle << " zoom " << c.zoom;
        EXPECT_EQ(s.t4, c.t4) << "angle " << c.angle << " zoom " << c.zoom;
    }
}

// --- DrawRotozoom ---------------------------------------------------------------------------

std::uint8_t TexelValue(int row, int column) {
    return static_cast<std::uint8_t>((row * 31 + column * 7) % 255 + 1);  // never 0
}

std::vector<std::uint8_t> PatternTexture() {
    std::vector<std::uint8_t> texture(65536);
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) texture[r * 256 + c] = TexelValue(r, c);
    }
    return texture;
}

// Angle 0, zoom 128 and a centre of (160 * 256, 100 * 307) put the start at u = v = 0: pixel
// (x, y) reads column ((x + 1) * (256 + y) mod 65536) / 256 and row (307 * y mod 65536) / 256.
constexpr std::uint16_t kCentreU = 160 * 256;
constexpr std::uint16_t kCentreV = 100 * 307;

TEST_F(IntroTables, RotozoomAtAngleZeroWalksOneTexelPerPixelWithTheShear) {
    const std::vector<std::uint8_t> texture = PatternTexture();
    std::vector<std::uint8_t> frame(64000, 0);
    DrawRotozoom(RotozoomMode::Full, texture.data(), 0, 128, kCentreU, kCentreV, frame.data());

    // A few pixels worked out by hand.
    EXPECT_EQ(frame[0], TexelValue(0, 1));                    // u = 256
    EXPECT_EQ(frame[319], TexelValue(0, 64));                 // u = 81920 mod 65536 = 16384
    EXPECT_EQ(frame[320], TexelValue(1, 1));                  // u = 257, v = 307
    EXPECT_EQ(frame[199 * 320 + 255], TexelValue(238, 199));  // u = 116480, v = 61093
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int column = (((x + 1) * (256 + y)) & 0xFFFF) >> 8;
            const int row = ((307 * y) & 0xFFFF) >> 8;
            ASSERT_EQ(frame[y * 320 + x], TexelValue(row, column)) << x << "," << y;
        }
    }
}

TEST_F(IntroTables, RotozoomLeavesColourZeroTransparent) {
    std::vector<std::uint8_t> texture(65536, 0);
    texture[0 * 256 + 1] = 9;  // the only visible texel: row 0, column 1
    std::vector<std::uint8_t> frame(64000, 77);
    DrawRotozoom(RotozoomMode::Full, texture.data(), 0, 128, kCentreU, kCentreV, frame.data());
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int column = (((x + 1) * (256 + y)) & 0xFFFF) >> 8;
            const int row = ((307 * y) & 0xFFFF) >> 8;
            const std::uint8_t want = (row == 0 && column == 1) ? 9 : 77;
            ASSERT_EQ(frame[y * 320 + x], want) << x << "," << y;
        }
    }
}

TEST_F(IntroTables, RotozoomTileModeRepeatsTheTopLeft64x64) {
    std::vector<std::uint8_t> texture(65536, 0xEE);  // outside the tile: must never show
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c) texture[r * 256 + c] = TexelValue(r, c);
    }
    std::vector<std::uint8_t> frame(64000, 0);
    // Zoom 512 at angle 0: four texels per pixel and 1228/256 per row, far past 64 both ways.
    DrawRotozoom(RotozoomMode::Tile, texture.data(), 0, 512, 0, 0, frame.data());
    const std::uint16_t uStart = static_cast<std::uint16_t>(0 - 100 * 0 - 160 * 1024);
    const std::uint16_t vStart = static_cast<std::uint16_t>(0 - 100 * 1228);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint16_t u = static_cast<std::uint16_t>(uStart + (x + 1) * (1024 + y));
            const std::uint16_t v = static_cast<std::uint16_t>(vStart + y * 1228);
            ASSERT_EQ(frame[y * 320 + x], TexelValue((v >> 8) & 63, (u >> 8) & 63))
                << x << "," << y;
        }
    }
}

// The fetches this processor can run: the portable one always, the SSE4.1 one where it exists.
std::vector<TexelFetch> FetchesHere() {
    std::vector<TexelFetch> fetches{TexelFetch::Packed};
    if (CanInsertTexels()) fetches.push_back(TexelFetch::Inserted);
    return fetches;
}

// Any pose, straight from the rule: random angles, zooms (negative and far past the show's range)
// and centres, a texture with holes of colour 0 anywhere, and a frame that already holds a
// picture. Every pixel must be the texel the rule addresses, or the old pixel where that is 0,
// with either build of the inner loop.
TEST_F(IntroTables, RotozoomMatchesTheRuleAtEveryPixelForAnyPose) {
    std::uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<std::uint8_t> texture(65536);
    for (std::uint8_t& t : texture) t = next() % 4 == 0 ? 0 : static_cast<std::uint8_t>(next());
    for (int pose = 0; pose < 60; ++pose) {
        const auto mode = pose % 2 == 0 ? RotozoomMode::Tile : RotozoomMode::Full;
        const auto angle = static_cast<std::uint16_t>(next());
        const std::int32_t zoom = pose < 40 ? static_cast<std::int32_t>(next() % 600)
                                            : static_cast<std::int32_t>(next() % 200001) - 100000;
        const auto centreU = static_cast<std::uint16_t>(next());
        const auto centreV = static_cast<std::uint16_t>(next());
        std::vector<std::uint8_t> before(64000);
        for (std::uint8_t& p : before) p = static_cast<std::uint8_t>(next());

        const int a = angle % 256;
        const int t1 = ZoomCos[a] * zoom / 128, t2 = ZoomSin[a] * zoom / 128;
        const int t3 = ZoomRowU[a] * zoom / 128, t4 = ZoomRowV[a] * zoom / 128;
        const int uStart = centreU - 100 * t3 - 160 * t1, vStart = centreV - 100 * t4 - 160 * t2;
        const int mask = mode == RotozoomMode::Tile ? 63 : 255;
        std::vector<std::uint8_t> want(64000);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // The column step t1 + y is a 16-bit value; all sums are taken modulo 65,536.
                const std::uint16_t du = static_cast<std::uint16_t>(t1 + y);
                const std::uint16_t u = static_cast<std::uint16_t>(uStart + y * t3 + (x + 1) * du);
                const std::uint16_t v = static_cast<std::uint16_t>(vStart + y * t4 + (x + 1) * t2);
                const std::uint8_t texel = texture[((v >> 8) & mask) * 256 + ((u >> 8) & mask)];
                want[y * 320 + x] = texel != 0 ? texel : before[y * 320 + x];
            }
        }
        for (TexelFetch fetch : FetchesHere()) {
            std::vector<std::uint8_t> frame = before;
            DrawRotozoomWith(fetch, mode, texture.data(), angle, zoom, centreU, centreV,
                             frame.data());
            for (int p = 0; p < 64000; ++p) {
                ASSERT_EQ(frame[p], want[p])
                    << "fetch " << static_cast<int>(fetch) << " pose " << pose << " angle " << angle
                    << " zoom " << zoom << " at " << p % 320 << "," << p / 320;
            }
        }
    }
}

// --- UpdatePlasmaTile -----------------------------------------------------------------------

TEST_F(IntroTables, PlasmaTileFillsOnlyItsCornerWithColours240To255) {
    std::vector<std::uint8_t> texture(65536, 0x11);
    TilePhases phases;
    UpdatePlasmaTile(phases, texture.data());
    EXPECT_EQ(phases.PhaseA, 1);
    EXPECT_EQ(phases.PhaseB, 254);
    for (int r = 0; r < 256; ++r) {
        for (int x = 0; x < 256; ++x) {
            const std::uint8_t value = texture[r * 256 + x];
            if (r < 64 && x < 64) {
                ASSERT_GE(value, 240) << r << "," << x;
            } else {
                ASSERT_EQ(value, 0x11) << r << "," << x;
            }
        }
    }
}

TEST_F(IntroTables, PlasmaTileFollowsItsWaves) {
    std::vector<std::uint8_t> texture(65536, 0);
    TilePhases phases;
    for (int frame = 1; frame <= 300; ++frame) {
        UpdatePlasmaTile(phases, texture.data());
        if (frame != 1 && frame != 2 && frame != 300) continue;
        const std::uint8_t phaseA = static_cast<std::uint8_t>(frame);
        const std::uint8_t phaseB = static_cast<std::uint8_t>(256 - 2 * frame);
        for (int r = 0; r < 64; ++r) {
            // Row r: c1 from PhaseB + r, c2 from PhaseA + 1 + r; both step by 2 per column, and
            // the second index c2 + r is taken without wrapping.
            const int c1 = WaveLarge[(phaseB + r) & 0xFF];
            const int c2 = WaveLarge[(phaseA + 1 + r) & 0xFF];
            for (int x = 0; x < 64; ++x) {
                const int first = WaveSmall[(c1 + c2 + 4 * x) & 0xFF];
                const int second = WaveSmall[((c2 + 2 * x) & 0xFF) + r];
                ASSERT_EQ(texture[r * 256 + x], 240 + ((first + second) >> 4))
                    << "frame " << frame << " " << r << "," << x;
            }
        }
    }
}

// --- The zoom runs --------------------------------------------------------------------------

TEST(IntroMotionTest, ZoomsBounceBetweenTheirLimits) {
    IntroMotion motion;
    std::vector<int> zl{motion.Zl};
    std::vector<int> zp{motion.Zp};
    for (int frame = 0; frame < 400; ++frame) {
        AdvanceIntroMotion(motion);
        zl.push_back(motion.Zl);
        zp.push_back(motion.Zp);
    }
    // Zl: 50, 56, ... 518 (78 steps), down to 26 (82 steps), then up again.
    EXPECT_EQ(zl[78], 518);
    EXPECT_EQ(zl[79], 512);
    EXPECT_EQ(zl[160], 26);
    EXPECT_EQ(zl[161], 32);
    EXPECT_EQ(*std::max_element(zl.begin(), zl.end()), 518);
    EXPECT_EQ(*std::min_element(zl.begin(), zl.end()), 26);
    // Zp: 10, 13, ... 325 (105 steps), down to 7 (106 steps), then up again.
    EXPECT_EQ(zp[105], 325);
    EXPECT_EQ(zp[106], 322);
    EXPECT_EQ(zp[211], 7);
    EXPECT_EQ(zp[212], 10);
    EXPECT_EQ(*std::max_element(zp.begin(), zp.end()), 325);
    EXPECT_EQ(*std::min_element(zp.begin(), zp.end()), 7);
    EXPECT_EQ(motion.angle, 1600);
}

}  // namespace
}  // namespace intro
