// The flag: its palette, sine table, mesh, displacement and shading, and one drawn frame.
#include "parts/flag/flag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "tests/flag/reference_flag.h"

namespace {

using namespace flag;

// A private machine with the flag's tables in heap blocks, the mesh built at rest.
class FlagTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::CreateLocal(machine::Pace::Fast);
        partlib::InitLibrary();
        FlagVertex = partlib::GetMemArray<FlagPoint>(kVertices);
        FlagRest = partlib::GetMemArray<FlagPoint>(kVertices);
        FlagTriangle = partlib::GetMemArray<FlagFace>(kTriangles);
        FlagFrame = static_cast<std::uint8_t*>(partlib::GetMem(64000));
        BuildFlagSinTab();
        BuildFlagMesh();
        FlagPhase = 0;
    }
    void TearDown() override {
        partlib::FreeMem(FlagFrame, 64000);
        partlib::FreeMemArray(FlagTriangle, kTriangles);
        partlib::FreeMemArray(FlagRest, kVertices);
        partlib::FreeMemArray(FlagVertex, kVertices);
    }
    static const FlagPoint& Vertex(int i, int j) { return FlagVertex[kColumns * j + i]; }
};

TEST_F(FlagTest, PaletteHasTheRedGreyAndBlueGreyRamps) {
    SetFlagPalette();
    std::uint8_t pal[768];
    partlib::GetPalette(0, 256, pal);
    struct Case {
        int index, r, g, b;
    };
    // Trunc(63 i / 120): 119 -> 62.475, 180 -> 31.5; then 58 - 4k, 63 - 4k.
    const Case cases[] = {{0, 0, 0, 0},      {1, 0, 0, 0},      {2, 1, 0, 0},
                          {119, 62, 0, 0},   {120, 0, 0, 0},    {180, 31, 31, 31},
                          {240, 63, 63, 63}, {241, 58, 58, 63}, {255, 2, 2, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(pal[3 * c.index], c.r) << "register " << c.index;
        EXPECT_EQ(pal[3 * c.index + 1], c.g) << "register " << c.index;
        EXPECT_EQ(pal[3 * c.index + 2], c.b) << "register " << c.index;
    }
}

TEST_F(FlagTest, SineTableTellingValues) {
    const std::pair<int, int> cases[] = {{0, 0},   {8, 12},  {16, 24},   {32, 45},
                                         {64, 64}, {128, 0}, {160, -45}, {192, -64}};
    for (auto [i, v] : cases) EXPECT_EQ(FlagSinTab[i], v) << "FlagSinTab[" << i << "]";
}

TEST_F(FlagTest, MeshRestsOnItsGridAndTrianglesFollowTheQuads) {
    EXPECT_EQ(Vertex(0, 0).x, 69);
    EXPECT_EQ(Vertex(0, 0).y, 30);
    EXPECT_EQ(Vertex(25, 19).x, 244);
    EXPECT_EQ(Vertex(25, 19).y, 163);
    EXPECT_EQ(FlagRest[kColumns * 19 + 25].x, 244);
    EXPECT_EQ(FlagRest[kColumns * 19 + 25].y, 163);

    struct Case {
        int record, a, b, c, base;
    };
    // Record 2 (25 j + i) is (v, v + 1, v + 27), the next (v, v + 26, v + 27), v = 26 j + i;
    // quad rows 6..12 (records 300..649) are white.
    const Case cases[] = {{0, 0, 1, 27, 0},          {1, 0, 26, 27, 0},
                          {49, 24, 50, 51, 0},       {299, 154, 180, 181, 0},
                          {300, 156, 157, 183, 120}, {649, 336, 362, 363, 120},
                          {650, 338, 339, 365, 0},   {949, 492, 518, 519, 0}};
    for (const Case& c : cases) {
        const FlagFace& f = FlagTriangle[c.record];
        EXPECT_EQ(f.a, c.a) << "record " << c.record;
        EXPECT_EQ(f.b, c.b) << "record " << c.record;
        EXPECT_EQ(f.c, c.c) << "record " << c.record;
        EXPECT_EQ(f.base, c.base) << "record " << c.record;
    }
}

TEST_F(FlagTest, DisplacementMovesRowsSidewaysAndColumnsUpAndDown) {
    struct Case {
        int i, j, phase, x, y, z;
    };
    const Case cases[] = {
        {0, 0, 0, 69, 30, 0},         // the top row is not shifted at phase 0
        {3, 2, 4, 120, 52, 38},       // z = Sin[20] = 30, w = Sin[23] div 4 = 34 div 4 = 8
        {0, 0, 80, 128, 19, 48},      // w = Sin[160] div 4 = -45 div 4 = -11, not -12
        {7, 10, 100, 57, 92, -69},    // z = Sin[180] = -61, w = Sin[235] div 4 = -32 div 4
        {25, 19, 254, 211, 165, -31}  // indices wrap: Sin[150] = -33, Sin[121] div 4 = 11 div 4
    };
    for (const Case& c : cases) {
        FlagPhase = static_cast<std::uint8_t>(c.phase);
        DisplaceFlag();
        const FlagPoint& v = Vertex(c.i, c.j);
        EXPECT_EQ(v.x, c.x) << "vertex " << c.i << "," << c.j << " at phase " << c.phase;
        EXPECT_EQ(v.y, c.y) << "vertex " << c.i << "," << c.j << " at phase " << c.phase;
        EXPECT_EQ(v.z, c.z) << "vertex " << c.i << "," << c.j << " at phase " << c.phase;
    }
    EXPECT_EQ(FlagRest[0].x, 69) << "the rest positions never move";
}

TEST_F(FlagTest, EveryPhaseKeepsTheFlagInsideItsBounds) {
    // Columns 5..308, rows 14..179, depth -80..80, so the triangles need no clipping.
    for (int phase = 0; phase < 256; phase += 2) {
        FlagPhase = static_cast<std::uint8_t>(phase);
        DisplaceFlag();
        for (int k = 0; k < kVertices; ++k) {
            const FlagPoint& v = FlagVertex[k];
            ASSERT_TRUE(v.x >= 5 && v.x <= 308 && v.y >= 14 && v.y <= 179 && v.z >= -80 &&
                        v.z <= 80)
                << "vertex " << k << " at phase " << phase << ": " << v.x << "," << v.y << ","
                << v.z;
        }
    }
}

TEST(FlagShadeTest, AddsBeforeItDivides) {
    struct Case {
        int base, z, shade;
    };
    const Case cases[] = {{0, -1, 63},  {0, 0, 64},      {0, 1, 64},     {0, -80, 24},
                          {0, 80, 104}, {120, -80, 144}, {120, 80, 224}, {120, -1, 183}};
    for (const Case& c : cases) {
        EXPECT_EQ(FlagShade(static_cast<std::uint16_t>(c.base), static_cast<std::int16_t>(c.z)),
                  c.shade)
            << "base " << c.base << ", z " << c.z;
    }
}

// The part's drawing against the rules' flag, drawn with the reference Gouraud walk, byte for
// byte at phases that shift the rows both ways and fold the cloth over itself; the frame is
// cleared first, whatever it held.
TEST_F(FlagTest, DrawnFrameIsTheRulesFlag) {
    std::vector<std::uint8_t> want(64000);
    for (int phase : {0, 2, 64, 100, 130, 254}) {
        std::memset(FlagFrame, 0xEE, 64000);
        FlagPhase = static_cast<std::uint8_t>(phase);
        DisplaceFlag();
        DrawFlag();
        flagref::DrawFlag(want.data(), phase);
        int wrong = 0;
        for (int p = 0; p < 64000; ++p) wrong += FlagFrame[p] != want[p];
        EXPECT_EQ(wrong, 0) << "pixels that differ at phase " << phase;
    }
}

}  // namespace
