// The landscape's pictures and camera path: the shared height-coded palette, the sky's plain
// blue under the horizon, an island height map with a colour map that follows it, and a path
// that stays within the maps in small steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "tests/assets_support/entries.h"
#include "tests/assets_support/pcx.h"

namespace assets_test {
namespace {

int Brightness(const Colour& c) {
    return c.r + c.g + c.b;
}

TEST(LandscapePictures, ShareOneHeightCodedPalette) {
    const Pcx sky = ReadPcx(Entry("SUN.PCX"));
    const Pcx colours = ReadPcx(Entry("LANDSCP.PCX"));
    const Pcx heights = ReadPcx(Entry("LANDSCP2.PCX"));
    EXPECT_EQ(sky.palette, colours.palette);
    EXPECT_EQ(sky.palette, heights.palette);

    const DacPalette& p = colours.palette;
    // Index 1 deep water: dark and blue.
    EXPECT_GT(p[1].b, p[1].r);
    EXPECT_GT(p[1].b, p[1].g);
    EXPECT_LT(Brightness(p[1]), 40);
    EXPECT_EQ(p[255], (Colour{63, 63, 63}));
    // Greens and browns in the middle of the ramp.
    int greens = 0, browns = 0;
    for (int i = 48; i < 220; ++i) {
        if (p[i].g > p[i].r && p[i].g > p[i].b) ++greens;
        if (p[i].r > p[i].g && p[i].g > p[i].b) ++browns;
    }
    EXPECT_GE(greens, 30);
    EXPECT_GE(browns, 30);
    // Dark is low, bright is high: the ramp's upper half is brighter than its water.
    EXPECT_GT(Brightness(p[240]), Brightness(p[20]));
}

TEST(LandscapeSky, PlainBlueFromRow118AndCloudsAbove) {
    const Pcx sky = ReadPcx(Entry("SUN.PCX"));
    ASSERT_EQ(sky.height, 200);
    for (int y = 118; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(sky.at(x, y), 5) << "at (" << x << ", " << y << ")";
    const Colour& far = sky.palette[5];
    EXPECT_GT(far.b, far.r);
    EXPECT_GT(far.b, far.g);
    // Above: a blue sky with clouds (light greys) and no black.
    int blue = 0, cloud = 0;
    for (int y = 0; y < 118; ++y)
        for (int x = 0; x < 320; ++x) {
            const int i = sky.at(x, y);
            ASSERT_NE(i, 0);
            const Colour& c = sky.palette[i];
            if (c.b > c.r + 8) ++blue;
            if (Brightness(c) > 140 && std::abs(c.r - c.b) < 12) ++cloud;
        }
    EXPECT_GT(blue, 118 * 320 / 2);
    EXPECT_GT(cloud, 118 * 320 / 20);
    // The gradient: the top row is darker than the row over the horizon.
    auto rowBrightness = [&](int y) {
        int sum = 0;
        for (int x = 0; x < 320; ++x) sum += Brightness(sky.palette[sky.at(x, y)]);
        return sum;
    };
    EXPECT_LT(rowBrightness(0), rowBrightness(117));
}

TEST(LandscapeMaps, AnIslandHeightMapAndAColourMapThatFollowsIt) {
    const Pcx heights = ReadPcx(Entry("LANDSCP2.PCX"));
    const Pcx colours = ReadPcx(Entry("LANDSCP.PCX"));
    ASSERT_EQ(heights.pixels.size(), 64000u);
    ASSERT_EQ(colours.pixels.size(), 64000u);
    const auto [lo, hi] = std::minmax_element(heights.pixels.begin(), heights.pixels.end());
    EXPECT_GE(*lo, 1);
    EXPECT_LE(*lo, 5);
    EXPECT_GE(*hi, 240);

    // An island: the map's rim is sea (low), its middle high ground.
    double rim = 0, middle = 0;
    int rimCount = 0, middleCount = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int h = heights.at(x, y);
            if (x < 4 || x >= 316 || y < 4 || y >= 196) rim += h, ++rimCount;
            if (std::abs(x - 160) < 40 && std::abs(y - 100) < 30) middle += h, ++middleCount;
        }
    EXPECT_LT(rim / rimCount, 12);
    EXPECT_GT(middle / middleCount, 100);

    // The colour follows the height closely, and slopes light and shade it: pixels of the same
    // height do not all have the same colour.
    double sh = 0, sc = 0, shh = 0, scc = 0, shc = 0;
    std::map<int, std::map<int, int>> coloursOfHeight;
    for (int k = 0; k < 64000; ++k) {
        const double h = heights.pixels[k], c = colours.pixels[k];
        ASSERT_NE(colours.pixels[k], 0);
        sh += h, sc += c, shh += h * h, scc += c * c, shc += h * c;
        ++coloursOfHeight[heights.pixels[k]][colours.pixels[k]];
    }
    const double n = 64000;
    const double correlation =
        (shc - sh * sc / n) / std::sqrt((shh - sh * sh / n) * (scc - sc * sc / n));
    EXPECT_GT(correlation, 0.9);
    int shaded = 0;
    for (const auto& [h, cs] : coloursOfHeight)
        if (h >= 60 && cs.size() >= 5) ++shaded;
    EXPECT_GE(shaded, 50) << "heights whose pixels show at least five colours";
}

struct CameraRecord {
    int x, y;
};

std::vector<CameraRecord> CameraPath() {
    const assets::Bytes& b = Entry("LAND.MOV");
    std::vector<CameraRecord> path;
    for (std::size_t k = 0; k + 4 <= b.size(); k += 4)
        path.push_back({static_cast<std::int16_t>(b[k] | b[k + 1] << 8),
                        static_cast<std::int16_t>(b[k + 2] | b[k + 3] << 8)});
    return path;
}

TEST(LandscapeCameraPath, RecordsRangesAndSteps) {
    const std::vector<CameraRecord> path = CameraPath();
    ASSERT_EQ(Entry("LAND.MOV").size() % 4, 0u);
    ASSERT_EQ(path.size(), 284u);  // the flight shows 285 frames, the first at (0, 0)
    EXPECT_EQ(path.front().x, 160);
    EXPECT_EQ(path.front().y, 99);
    EXPECT_EQ(path.back().x, 320);
    EXPECT_EQ(path.back().y, 121);
    int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000, small = 0, steps = 0;
    for (std::size_t k = 0; k < path.size(); ++k) {
        minX = std::min(minX, path[k].x), maxX = std::max(maxX, path[k].x);
        minY = std::min(minY, path[k].y), maxY = std::max(maxY, path[k].y);
        // Every sample of the 30 x 20 grid lies within the maps' 64,000 bytes.
        EXPECT_LT((path[k].y + 19) * 320 + path[k].x + 29, 64000);
        if (k == 0) continue;
        for (int d : {std::abs(path[k].x - path[k - 1].x), std::abs(path[k].y - path[k - 1].y)}) {
            EXPECT_LE(d, 10) << "record " << k;
            ++steps;
            if (d <= 3) ++small;
        }
    }
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(maxX, 320);
    EXPECT_EQ(minY, 1);
    EXPECT_EQ(maxY, 166);
    EXPECT_GE(small, steps * 95 / 100) << "steps of 0 to 3";
}

// The flight looks at land most of the time: at most a third of the frames see only water
// (every corner of the visible grid rows 2..19 coloured blue).
TEST(LandscapeCameraPath, FliesMostlyOverTheIsland) {
    const Pcx colours = ReadPcx(Entry("LANDSCP.PCX"));
    auto water = [&](int k) {
        const Colour& c = colours.palette[colours.pixels[k]];
        return c.b > c.r && c.b > c.g;
    };
    int seaOnly = 0;
    const std::vector<CameraRecord> path = CameraPath();
    for (const CameraRecord& r : path) {
        bool land = false;
        for (int j = 2; j < 20 && !land; ++j)
            for (int i = 0; i < 30 && !land; ++i) land = !water((j + r.y) * 320 + i + r.x);
        if (!land) ++seaOnly;
    }
    EXPECT_LE(seaOnly, static_cast<int>(path.size()) / 3);
}

}  // namespace
}  // namespace assets_test
