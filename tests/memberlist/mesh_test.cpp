// The logo mesh against its rules: the morph step, the masked fill and the mesh's triangles on
// the rest grid, and the texture's second layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine3d/affine_triangle.h"
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/memberlist/logo_mesh.h"
#include "tests/engine3d/p3d_fixture.h"
#include "tests/memberlist/pictures.h"

namespace memberlist {
namespace {

using engine3d::TexCorner;

// --- StepMesh --------------------------------------------------------------------------------

// One coordinate against a target of 11: where one step leaves it, and whether it counted as
// arrived (within one pixel before the step).
TEST(MemberMesh, StepMovesTwoPixelsAndArrivesWithinOne) {
    struct Case {
        int from, to;
        bool arrived;
    };
    const Case cases[] = {
        {11, 11, true},   // on the target: stays
        {10, 10, true},   // t - 1: up to t + 1 and straight back
        {12, 10, true},   // t + 1: down to t - 1, and stays there
        {9, 11, false},   // two below: reaches it
        {13, 11, false},  // two above: reaches it
        {8, 10, false},   // odd distances end one below the target
        {16, 14, false}, {1, 3, false}, {-30, -28, false},
    };
    for (int axis = 0; axis < 2; ++axis) {
        for (const Case& c : cases) {
            MeshPos = RestGrid();
            MeshTarget = RestGrid();
            MeshTarget[37] = {11, 11};
            MeshPos[37] = {11, 11};
            (axis == 0 ? MeshPos[37].x : MeshPos[37].y) = static_cast<std::int16_t>(c.from);
            EXPECT_EQ(StepMesh(), c.arrived) << (axis ? "y" : "x") << " from " << c.from;
            EXPECT_EQ(axis == 0 ? MeshPos[37].x : MeshPos[37].y, c.to)
                << (axis ? "y" : "x") << " from " << c.from;
            EXPECT_EQ(axis == 0 ? MeshPos[37].y : MeshPos[37].x, 11);
            MeshPos[37] = MeshTarget[37];
            EXPECT_TRUE(
                std::equal(MeshPos.begin(), MeshPos.end(), MeshTarget.begin(),
                           [](MeshPoint a, MeshPoint b) { return a.x == b.x && a.y == b.y; }))
                << "a point on its target moved";
        }
    }
}

TEST(MemberMesh, KeyFramesAreLittleEndianPointsRowByRow) {
    std::vector<std::uint8_t> bytes(kKeyFrameBytes);
    // Point 16 (row 1, column 1) at (300, -2); the last point at (319, 199).
    bytes[64] = 0x2C, bytes[65] = 0x01, bytes[66] = 0xFE, bytes[67] = 0xFF;
    bytes[596] = 0x3F, bytes[597] = 0x01, bytes[598] = 0xC7, bytes[599] = 0x00;
    const MeshPoints frame = KeyFrameFromBytes(bytes.data());
    EXPECT_EQ(frame[16].x, 300);
    EXPECT_EQ(frame[16].y, -2);
    EXPECT_EQ(frame[149].x, 319);
    EXPECT_EQ(frame[149].y, 199);
    EXPECT_EQ(frame[0].x, 0);
    const MeshPoints grid = RestGrid();
    EXPECT_EQ(grid[16].x, 47);
    EXPECT_EQ(grid[16].y, 5);
    EXPECT_EQ(grid[149].x, 268);
    EXPECT_EQ(grid[149].y, 45);
}

// --- MaskedTexTriangle -----------------------------------------------------------------------

constexpr std::uint8_t kUntouched = 0xEE;

struct FillFixture : ::testing::Test {
    static constexpr std::size_t kGuard = 4096;
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kGuard + 64000 + kGuard, 0x5A);
    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(kLogoTextureSize);

    void SetUp() override {
        std::fill(memory.begin() + kGuard, memory.begin() + kGuard + 64000, kUntouched);
        WorkFrame = memory.data() + kGuard;
        LogoTexture = texture.data();
    }
    std::vector<std::uint8_t> Frame() const { return {WorkFrame, WorkFrame + 64000}; }
};

struct Span {
    int row, first, last;
};

// Quad (column 0, row 0) of the rest grid: (30, 0), (47, 0), (30, 5), (47, 5). The edges' steps
// of 17 / 5 = 3.4 columns a row give these spans, worked by hand; every texel row v is the
// screen row, so a texture whose odd rows are 0 leaves those rows alone.
TEST_F(FillFixture, RestGridTrianglesCoverTheirFiveRowsAndSkipTexelZero) {
    struct Case {
        const char* name;
        TexCorner a, b, c;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        {"flat top (v, v + 1, v + 16)",
         {30, 0, 0, 0},
         {47, 0, 17, 0},
         {47, 5, 17, 5},
         {{0, 30, 47}, {1, 33, 46}, {2, 36, 46}, {3, 40, 46}, {4, 43, 46}}},
        {"flat bottom (v, v + 15, v + 16)",
         {30, 0, 0, 0},
         {30, 5, 0, 5},
         {47, 5, 17, 5},
         {{0, 30, 30}, {1, 30, 33}, {2, 30, 36}, {3, 30, 40}, {4, 30, 43}}},
    };
    for (int v = 0; v < 256; ++v) {
        std::fill_n(texture.begin() + v * 256, 256, static_cast<std::uint8_t>(v % 2 ? 0 : 9));
    }
    for (const Case& c : cases) {
        // The same quad further down and right in the grid: column 5, row 3.
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{85, 15}}) {
            SetUp();
            auto moved = [&](TexCorner k) {
                return TexCorner{
                    static_cast<std::int16_t>(k.x + dx), static_cast<std::int16_t>(k.y + dy),
                    static_cast<std::int16_t>(k.u + dx), static_cast<std::int16_t>(k.v + dy)};
            };
            MaskedTexTriangle(moved(c.a), moved(c.b), moved(c.c));
            std::vector<std::uint8_t> want(64000, kUntouched);
            for (const Span& s : c.spans) {
                const int row = s.row + dy;
                if (row % 2) continue;  // texel 0: not written
                for (int x = s.first; x <= s.last; ++x) want[row * 320 + x + dx] = 9;
            }
            const std::vector<std::uint8_t> got = Frame();
            for (int i = 0; i < 64000; ++i) {
                ASSERT_EQ(got[i], want[i]) << c.name << " moved by " << dx << "," << dy
                                           << ", pixel " << i % 320 << "," << i / 320;
            }
        }
    }
}

// Random corners in and around the frame: the masked fill is the tunnel face's fill (no colour
// offset) wherever the texel is not 0, and leaves every other pixel as it was.
TEST_F(FillFixture, IsTheFaceFillWithTexelZeroLeftOut) {
    std::uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (std::uint8_t& t : texture)
        t = static_cast<std::uint8_t>(next() % 3 ? 1 + next() % 200 : 0);
    std::vector<std::uint8_t> background(64000);
    for (std::uint8_t& b : background) b = static_cast<std::uint8_t>(201 + next() % 50);
    for (int i = 0; i < 300; ++i) {
        TexCorner k[3];
        for (TexCorner& c : k) {
            c = {static_cast<std::int16_t>(static_cast<int>(next() % 400) - 40),
                 static_cast<std::int16_t>(static_cast<int>(next() % 280) - 40),
                 static_cast<std::int16_t>(next() % 300), static_cast<std::int16_t>(next() % 300)};
        }
        std::copy(background.begin(), background.end(), WorkFrame);
        MaskedTexTriangle(k[0], k[1], k[2]);
        std::vector<std::uint8_t> face = background;
        engine3d::TexTriangle(k[0], k[1], k[2], texture.data(), 0, face.data());
        for (int p = 0; p < 64000; ++p) {
            const std::uint8_t want = face[p] == 0 ? background[p] : face[p];
            ASSERT_EQ(WorkFrame[p], want)
                << "triangle " << i << ", pixel " << p % 320 << "," << p / 320;
        }
    }
    for (std::size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[i], 0x5A) << "written before the frame";
        ASSERT_EQ(memory[kGuard + 64000 + i], 0x5A) << "written past the frame";
    }
}

TEST_F(FillFixture, TexelsOfZeroLeaveTheFrameUnchanged) {
    const TexCorner triangles[][3] = {
        {{30, 0, 0, 0}, {47, 0, 17, 0}, {47, 5, 17, 5}},
        {{0, 0, 0, 0}, {319, 100, 238, 45}, {10, 199, 100, 244}},
        {{-50, -20, 5, 5}, {400, 90, 200, 250}, {160, 300, 30, 60}},
    };
    for (const auto& t : triangles) MaskedTexTriangle(t[0], t[1], t[2]);
    EXPECT_EQ(Frame(), std::vector<std::uint8_t>(64000, kUntouched));
}

// --- DrawLogoMesh ----------------------------------------------------------------------------

// The rest grid with every texel set: the 252 triangles fill rows 0..44 from column 30 to 267,
// and column 268 (the grid's right edge) on each quad row's top row 5r, where the spans are a
// whole 17 columns wide; row 45, the bottom corners' row, is not drawn. Each screen row y shows
// texture row y + Offset.
TEST_F(FillFixture, RestGridShowsTheTextureRowsOfTheScrollOffset) {
    for (int v = 0; v < 256; ++v) {
        std::fill_n(texture.begin() + v * 256, 256, static_cast<std::uint8_t>(v + 1));
    }
    MeshPos = RestGrid();
    for (const std::int16_t offset : {0, 49, 150, 199}) {
        SetUp();
        SetMeshTex(offset);
        DrawLogoMesh();
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool drawn = y <= 44 && x >= 30 && (x <= 267 || (x == 268 && y % 5 == 0));
                ASSERT_EQ(WorkFrame[y * 320 + x], drawn ? y + offset + 1 : kUntouched)
                    << "offset " << offset << ", pixel " << x << "," << y;
            }
        }
    }
}

// Column 47 of row 0 is the right end of quad 0's first triangle and the left end of quad 1's:
// the later quad's texel wins there, unless it is 0.
TEST_F(FillFixture, LaterTrianglesWinWhereTheirTexelIsNotZero) {
    MeshPos = RestGrid();
    SetMeshTex(0);
    for (const bool laterEmpty : {false, true}) {
        SetUp();
        // Quad 0 samples columns 0..17 and ends its row-0 span on column 16; quad 1 starts at 17.
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 256; ++u) texture[v * 256 + u] = u < 17 ? 50 : 60;
        }
        if (laterEmpty) std::fill_n(texture.begin() + 17, 256 - 17, 0);
        DrawLogoMesh();
        EXPECT_EQ(WorkFrame[30], 50);
        EXPECT_EQ(WorkFrame[47], laterEmpty ? 50 : 60);
        EXPECT_EQ(WorkFrame[48], laterEmpty ? kUntouched : 60);
    }
}

// --- RearrangeLogoTexture --------------------------------------------------------------------

// A 320 x 200 picture: pixel (x, y) = 1 + (x + 3y) mod 191.
fixture::Bytes SecondLogoPicture() {
    return memberlist_test::MakePcx(320, 200, [](int x, int y) { return 1 + (x + 3 * y) % 191; });
}

TEST(MemberTexture, SecondLayoutMovesTheFourthLogoUpAndLoadsTheLastThreeBelowIt) {
    fixture::ScopedDirectory dir("memberlist-texture");
    machine::CreateLocal();
    partlib::InitLibrary();
    fixture::WriteContainer(dir.path() / "ZORVEN.EXE", {{"LOGO05.PCX", SecondLogoPicture()}});
    std::vector<std::uint8_t> texture(kLogoTextureSize);
    for (std::size_t i = 0; i < texture.size(); ++i)
        texture[i] = static_cast<std::uint8_t>(i % 253);
    const std::vector<std::uint8_t> before = texture;
    LogoTexture = texture.data();
    RearrangeLogoTexture();
    auto texel = [](const std::vector<std::uint8_t>& t, int u, int v) { return t[v * 256 + u]; };
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            int want = 0;
            if (v < 50) {
                want = texel(before, u, v + 150);  // rows 0..45 show what rows 150..195 showed
            } else if (v < 250) {
                want = 1 + (u + 3 * (v - 50)) % 191;  // the picture's rows 0..199, columns 0..255
            } else {
                want = texel(before, u, v);
            }
            ASSERT_EQ(texel(texture, u, v), want) << u << "," << v;
        }
    }
    // The picture's palette went to the DAC.
    std::uint8_t dac[768];
    partlib::GetPalette(0, 256, dac);
    EXPECT_EQ(dac[3 * 70], 70 % 64);
    EXPECT_EQ(partlib::RowWidth, 256);
}

}  // namespace
}  // namespace memberlist
