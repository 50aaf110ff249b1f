// The landscape renderer: the grid's rows and triangle list, the lifted corners, and whole
// frames whose pixels follow from the filler's rule by hand.
#include "parts/landscape/landscape_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "partlib/screen.h"

namespace landscape {
namespace {

struct GridFixture : ::testing::Test {
    std::vector<GridPoint> points = std::vector<GridPoint>(kPointCount);
    std::vector<GridTriangle> triangles = std::vector<GridTriangle>(kTriangleSlots);
    Grid grid{points.data(), triangles.data(), 0};

    void SetUp() override { BuildGrid(grid); }
};

// --- BuildGrid ------------------------------------------------------------------------------

TEST_F(GridFixture, RowsLieAtTheirDepths) {
    struct Row {
        int j, sy, sxFirst, sxLast, lift;
    };
    // Row 0 at z = -250, row j + 1 at Trunc(-12.5 j); sx of columns 0 and 29.
    const Row rows[] = {
        {0, 115, 236, 89, 0},     {2, 420, 1760, -1333, 119}, {3, 253, 928, -556, 112},
        {4, 203, 678, -324, 106}, {5, 176, 544, -198, 100},   {9, 138, 352, -19, 75},
        {10, 134, 331, 0, 69},    {11, 130, 313, 17, 62},     {14, 123, 278, 50, 44},
        {18, 118, 250, 76, 19},   {19, 117, 245, 81, 12},
    };
    for (const Row& r : rows) {
        const GridPoint& first = points[30 * r.j];
        const GridPoint& last = points[30 * r.j + 29];
        EXPECT_EQ(first.sy, r.sy) << "row " << r.j;
        EXPECT_EQ(last.sy, r.sy) << "row " << r.j;
        EXPECT_EQ(first.sx, r.sxFirst) << "row " << r.j;
        EXPECT_EQ(last.sx, r.sxLast) << "row " << r.j;
        EXPECT_EQ(first.lift, r.lift) << "row " << r.j;
        EXPECT_EQ(last.i, 29) << "row " << r.j;
        EXPECT_EQ(last.j, r.j) << "row " << r.j;
    }
    // Row 1 lies at depth 0 (projected through 1): sy = -3740, off the grid.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(points[30 + i].sx, kInvalidPoint) << "column " << i;
        EXPECT_EQ(points[30 + i].sy, kInvalidPoint) << "column " << i;
    }
}

TEST_F(GridFixture, TrianglesOfValidQuadRowsAreListedWithoutGaps) {
    // Quad rows 0 and 1 touch row 1 and take no slot: 17 x 29 quads of two triangles remain.
    ASSERT_EQ(grid.triangleCount, 986);
    struct Listed {
        int slot, a, b, c;
    };
    const Listed listed[] = {
        {0, 60, 61, 91},   {1, 60, 90, 91},      {2, 61, 62, 92},
        {58, 90, 91, 121}, {984, 568, 569, 599}, {985, 568, 598, 599},
    };
    for (const Listed& t : listed) {
        const GridTriangle& got = triangles[t.slot];
        EXPECT_EQ(got.a, t.a) << "slot " << t.slot;
        EXPECT_EQ(got.b, t.b) << "slot " << t.slot;
        EXPECT_EQ(got.c, t.c) << "slot " << t.slot;
        EXPECT_EQ(got.unused, 0) << "slot " << t.slot;
    }
}

// --- Corners ----------------------------------------------------------------------------------

TEST_F(GridFixture, CornerIsLiftedByTheHeightUnderItAndTakesItsColour) {
    struct Case {
        int point;
        std::int16_t camX, camY;
        int address;  // the map byte both reads must come from
        std::uint8_t height, colour;
        std::int16_t x, y;
    };
    const Case cases[] = {
        {60, 0, 0, 640, 0, 9, 1760, 420},            // row 2 flat
        {60, 0, 0, 640, 255, 9, 1760, 302},          // 119 * 255 >> 8 = 118
        {570, 0, 0, 6080, 255, 250, 245, 106},       // row 19: 12 * 255 >> 8 = 11
        {150, 3, 4, 9 * 320 + 3, 128, 1, 544, 126},  // row 5: 100 * 128 >> 8 = 50
        // Column 29 at CamX 320 samples column 349 of row 2: byte 29 of row 3.
        {89, 320, 0, 3 * 320 + 29, 200, 77, -1333, 328},  // 119 * 200 >> 8 = 92
        // The shipped path's last record, farthest corner: byte 185 * 320 + 349.
        {599, 320, 166, 59549, 100, 200, 81, 113},  // 12 * 100 >> 8 = 4
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> height(kMapSize, 0), colour(kMapSize, 0), sky(kMapSize, 0);
        height[c.address] = c.height;
        colour[c.address] = c.colour;
        const LandscapeMaps maps{sky.data(), height.data(), colour.data()};
        const engine3d::GouraudCorner got = LandscapeCorner(points[c.point], c.camX, c.camY, maps);
        EXPECT_EQ(got.x, c.x) << "point " << c.point;
        EXPECT_EQ(got.y, c.y) << "point " << c.point;
        EXPECT_EQ(got.c, c.colour) << "point " << c.point;
    }
}

TEST(MapSample, PositionsOutsideTheMapWrapRoundItsBytes) {
    std::vector<std::uint8_t> map(kMapSize);
    for (int p = 0; p < kMapSize; ++p) map[p] = static_cast<std::uint8_t>(p % 251);
    struct Case {
        int x, y, address;
    };
    const Case cases[] = {
        {0, 0, 0},
        {319, 199, 63999},
        {349, 2, 989},
        {-1, 2, 639},
        {0, -1, 63680},
        {5, 200, 5},
        {-32740, 2, 31900},  // 640 - 32740 + 64000
        {32767, 32767, (32767 * 320 + 32767) % 64000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapSample(map.data(), c.x, c.y), map[c.address]) << c.x << "," << c.y;
    }
}

// --- Frames -----------------------------------------------------------------------------------

struct FrameFixture : GridFixture {
    std::vector<std::uint8_t> sky = std::vector<std::uint8_t>(kMapSize);
    std::vector<std::uint8_t> height = std::vector<std::uint8_t>(kMapSize);
    std::vector<std::uint8_t> colour = std::vector<std::uint8_t>(kMapSize);
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(kMapSize, 0xEE);

    void SetUp() override {
        GridFixture::SetUp();
        for (int p = 0; p < kMapSize; ++p) sky[p] = static_cast<std::uint8_t>(p % 251 + 3);
    }
    void Draw() {
        DrawLandscape(grid, {sky.data(), height.data(), colour.data()}, 0, 0, frame.data());
    }
    int Pixel(int x, int y) const { return frame[y * 320 + x]; }
};

// Flat ground, colour 10 j on grid row j. Quad row 4 runs from row 5 (y 176, colour 50) down
// to row 4 (y 203, colour 40): both edges step by (-10 * 65536) div 27 = -24,272 a row and a
// row's shade step is 0. Row 190 gets 50 * 65536 - 14 * 24,272 = 2,936,992 -> 44, row 199
// 50 * 65536 - 23 * 24,272 = 2,718,544 -> 41; rows 200..202 are cut off. No nearer quad row
// reaches above row 203.
TEST_F(FrameFixture, FlatGroundUnderTheSkyClippedAtTheBottomRow) {
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 320; ++x) colour[y * 320 + x] = static_cast<std::uint8_t>(10 * y);
    Draw();
    // The farthest row lies at y = 117: everything above is the sky.
    for (int p = 0; p < 117 * 320; ++p) ASSERT_EQ(frame[p], sky[p]) << "pixel " << p;
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(Pixel(x, 190), 44) << "column " << x;
        ASSERT_EQ(Pixel(x, 199), 41) << "column " << x;
    }
}

// Everything at height 255, colour 100 on grid rows 0..9 and 200 on rows 10..19. Lifted, the
// rows reach up to y = 64 (rows 8 and 9) and fold back: the far quad rows 10..18 lie in rows
// 66..105, behind the near ones, which cover every pixel from row 64 down. Drawn far to near,
// the near colour is all that shows; the sky keeps rows 0..63.
TEST_F(FrameFixture, NearQuadRowsAreDrawnOverTheFarOnes) {
    std::fill(height.begin(), height.end(), 255);
    for (int p = 0; p < kMapSize; ++p) colour[p] = p < 10 * 320 ? 100 : 200;
    Draw();
    for (int p = 0; p < 64 * 320; ++p) ASSERT_EQ(frame[p], sky[p]) << "pixel " << p;
    for (int p = 64 * 320; p < kMapSize; ++p) {
        ASSERT_EQ(frame[p], 100) << "pixel " << p % 320 << "," << p / 320;
    }
}

TEST_F(FrameFixture, FrameGoesToTheScreen) {
    machine::CreateLocal();
    std::fill(height.begin(), height.end(), 40);
    for (int p = 0; p < kMapSize; ++p) colour[p] = static_cast<std::uint8_t>(p * 7);
    LandscapeFrame(grid, {sky.data(), height.data(), colour.data()}, 17, 23, frame.data());
    const std::uint8_t* screen = machine::VideoMemory();
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), screen));
    // The terrain covers the sky somewhere below the far row.
    EXPECT_FALSE(std::equal(frame.begin() + 150 * 320, frame.end(), sky.begin() + 150 * 320));
}

}  // namespace
}  // namespace landscape
