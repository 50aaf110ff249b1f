// The tunnel part's renderers: tunnel, plasma, textured triangle and the face's drawing order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/affine_triangle.h"
#include "engine3d/object.h"
#include "engine3d/p3d.h"
#include "engine3d/trig.h"
#include "parts/tunnel/face_object.h"
#include "parts/tunnel/plasma.h"
#include "parts/tunnel/tunnel_renderer.h"

namespace tunnel {
namespace {

using engine3d::TexCorner;
using engine3d::TexTriangle;

// --- Wave tables ----------------------------------------------------------------------------

TEST(PlasmaTables, TellingValues) {
    PlasmaInit();
    const std::array<std::pair<int, int>, 8> small = {
        {{0, 64}, {64, 127}, {89, 116}, {128, 64}, {192, 1}, {239, 39}, {255, 62}, {480, 19}}};
    for (auto [i, value] : small) EXPECT_EQ(WaveSmall[i], value) << "WaveSmall[" << i << "]";
    const std::array<std::pair<int, int>, 6> large = {
        {{0, 128}, {1, 131}, {64, 255}, {128, 128}, {192, 1}, {255, 125}}};
    for (auto [i, value] : large) EXPECT_EQ(WaveLarge[i], value) << "WaveLarge[" << i << "]";
}

// --- TunnelFrame ----------------------------------------------------------------------------

struct TunnelFixture : ::testing::Test {
    std::vector<std::uint8_t> angleMap = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> depthMap = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(65536);

    static bool InHole(int p) {
        const int dx = p % 320 - 162, dy = p / 320 - 102;
        return dx * dx + dy * dy <= 21 * 21;
    }

    void SetUp() override {
        for (int p = 0; p < 64000; ++p) {
            // Angles 1..255 everywhere outside the hole; depths take every value, 0 included.
            angleMap[p] = InHole(p) ? 0 : static_cast<std::uint8_t>(p % 255 + 1);
            depthMap[p] = InHole(p) ? 0 : static_cast<std::uint8_t>((p / 7) % 256);
        }
        for (int i = 0; i < 65536; ++i) texture[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8));
    }
};

TEST_F(TunnelFixture, DrawsTexelOfShiftedAngleAndDepthAndNeverTheHole) {
    struct Offsets {
        std::uint8_t u, v;
    };
    // Offsets 0 show texel (angle, depth); the others wrap in both directions.
    const Offsets cases[] = {{0, 0}, {255, 0}, {0, 255}, {1, 255}, {255, 1}, {128, 200}};
    for (const Offsets& o : cases) {
        std::vector<std::uint8_t> screen(64000, 0xA5);
        TunnelFrame(angleMap.data(), depthMap.data(), texture.data(), o.u, o.v, screen.data());
        for (int p = 0; p < 64000; ++p) {
            if (angleMap[p] == 0) {
                ASSERT_EQ(screen[p], 0xA5) << "hole pixel " << p << " written";
                continue;
            }
            const int u = (angleMap[p] + o.u) % 256;
            const int v = (depthMap[p] + o.v) % 256;
            ASSERT_EQ(screen[p], texture[v * 256 + u])
                << "pixel " << p << " offsets " << int{o.u} << "," << int{o.v};
        }
    }
}

TEST_F(TunnelFixture, DepthPlusOffsetOf256ReadsRowZero) {
    const int p = 5 * 320 + 5;
    angleMap[p] = 10;
    depthMap[p] = 56;
    texture[0 * 256 + 10] = 0x3C;
    std::vector<std::uint8_t> screen(64000, 0);
    TunnelFrame(angleMap.data(), depthMap.data(), texture.data(), 0, 200, screen.data());
    EXPECT_EQ(screen[p], 0x3C);
}

// Maps of random values with angle 0 scattered anywhere (single pixels, runs across 16-pixel
// groups, a row edge), over a screen that already holds a picture: every pixel follows the rule,
// with either build of the inner loop that this processor can run.
TEST(TunnelFrameTest, RandomMapsFollowTheRuleAtEveryPixel) {
    std::vector<TexelFetch> fetches{TexelFetch::Packed};
    if (CanInsertTexels()) fetches.push_back(TexelFetch::Inserted);
    std::uint32_t seed = 77;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<std::uint8_t> angleMap(64000), depthMap(64000), texture(65536);
    for (std::uint8_t& t : texture) t = static_cast<std::uint8_t>(next());
    for (int p = 0; p < 64000; ++p) {
        angleMap[p] = next() % 8 == 0 ? 0 : static_cast<std::uint8_t>(next());
        depthMap[p] = static_cast<std::uint8_t>(next());
    }
    for (int p = 1000; p < 1100; ++p) angleMap[p] = 0;
    angleMap[319] = angleMap[320] = angleMap[63999] = 0;
    for (int frame = 0; frame < 20; ++frame) {
        const auto u = static_cast<std::uint8_t>(next()), v = static_cast<std::uint8_t>(next());
        std::vector<std::uint8_t> before(64000);
        for (std::uint8_t& s : before) s = static_cast<std::uint8_t>(next());
        for (TexelFetch fetch : fetches) {
            std::vector<std::uint8_t> screen = before;
            TunnelFrameWith(fetch, angleMap.data(), depthMap.data(), texture.data(), u, v,
                            screen.data());
            for (int p = 0; p < 64000; ++p) {
                const int texel =
                    texture[((depthMap[p] + v) % 256) * 256 + (angleMap[p] + u) % 256];
                const int want = angleMap[p] == 0 ? before[p] : texel;
                ASSERT_EQ(screen[p], want) << "fetch " << static_cast<int>(fetch) << " pixel " << p
                                           << " offsets " << int{u} << "," << int{v};
            }
        }
    }
}

TEST(TunnelMotionTest, SpeedsTurnAndMove) {
    TunnelMotion m{250, 3, 9, 10};
    MoveTunnel(m);
    EXPECT_EQ(m.UOffset, 3);    // 250 + 9 wraps
    EXPECT_EQ(m.VOffset, 249);  // 3 - 10 wraps
}

// --- PlasmaFrame ----------------------------------------------------------------------------

int PlasmaValue(std::uint8_t phaseA, std::uint8_t phaseB, int x, int y) {
    const int c1 = WaveLarge[(y + phaseB) % 256];
    const int c2 = WaveLarge[(phaseA + 1 + y) % 256];
    return 128 + (WaveSmall[(c1 + c2 + 4 * x) % 256] + WaveSmall[(y + c2 + 2 * x) % 256]) / 2;
}

TEST(PlasmaFrameTest, FramesFollowTheClosedFormAndStayAbove128) {
    PlasmaInit();
    PlasmaPhases phases;
    std::vector<std::uint8_t> plasma(65536, 0);
    for (int frame = 1; frame <= 300; ++frame) {
        PlasmaFrame(phases, plasma.data());
        for (int i = 0; i < 65536; ++i) ASSERT_GE(plasma[i], 129) << "frame " << frame;
        if (frame == 1) {
            // The first frame works with PhaseA = 1, PhaseB = 254: row 0 starts from
            // c1 = WaveLarge[254] and c2 = WaveLarge[2].
            EXPECT_EQ(phases.PhaseA, 1);
            EXPECT_EQ(phases.PhaseB, 254);
            const int c1 = WaveLarge[254], c2 = WaveLarge[2];
            EXPECT_EQ(plasma[0], 128 + (WaveSmall[(c1 + c2) % 256] + WaveSmall[c2]) / 2);
        }
        if (frame == 1 || frame == 2 || frame == 128 || frame == 300) {
            const auto a = static_cast<std::uint8_t>(frame);
            const auto b = static_cast<std::uint8_t>(256 * 2 - 2 * frame);
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    ASSERT_EQ(plasma[y * 256 + x], PlasmaValue(a, b, x, y))
                        << "frame " << frame << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(PlasmaFrameTest, CopyToFrameLeavesTheBordersAlone) {
    std::vector<std::uint8_t> plasma(65536);
    for (int i = 0; i < 65536; ++i) plasma[i] = static_cast<std::uint8_t>(129 + i % 127);
    std::vector<std::uint8_t> frame(64000, 7);
    CopyPlasmaToFrame(plasma.data(), frame.data());
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t want = (x < 32 || x >= 288) ? 7 : plasma[y * 256 + x - 32];
            ASSERT_EQ(frame[y * 320 + x], want) << x << "," << y;
        }
    }
}

// --- TexTriangle ----------------------------------------------------------------------------

constexpr std::uint8_t kUntouched = 0xFF;

// Texel (u, v) holds u + v: a pixel shows the sum of the coordinates it was given.
std::vector<std::uint8_t> SumTexture() {
    std::vector<std::uint8_t> t(65536);
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) t[v * 256 + u] = static_cast<std::uint8_t>(u + v);
    }
    return t;
}

struct Pixel {
    int x, y, colour;
};

struct TriangleCase {
    const char* name;
    TexCorner a, b, c;
    std::vector<Pixel> pixels;  // every pixel drawn; the rest of the frame stays untouched
};

std::vector<std::uint8_t> Draw(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                               const std::vector<std::uint8_t>& texture,
                               std::int16_t colourOffset = 0) {
    std::vector<std::uint8_t> frame(64000, kUntouched);
    TexTriangle(a, b, c, texture.data(), colourOffset, frame.data());
    return frame;
}

std::vector<Pixel> Row(int y, int x0, std::initializer_list<int> colours) {
    std::vector<Pixel> row;
    int x = x0;
    for (int colour : colours) row.push_back({x++, y, colour});
    return row;
}

std::vector<Pixel> Join(std::initializer_list<std::vector<Pixel>> parts) {
    std::vector<Pixel> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(TexTriangleTest, SpanRulesWorkedByHand) {
    const std::vector<std::uint8_t> texture = SumTexture();
    const TriangleCase cases[] = {
        {"all corners on one row", {10, 50, 0, 0}, {90, 50, 9, 9}, {40, 50, 5, 5}, {}},
        // Flat top: edge A from (10,10) to (10,14), edge B from the middle corner (20,10).
        // Row 10: 11 pixels, du = 100 * 65536 / 11 = 595781 per pixel, so u never reaches 100.
        // Row 11: edge B at 17.5, 8 pixels, du = 75/8; rows 12, 13: 6 and 3 pixels; row 14
        // (the bottom corner's) is not drawn.
        {"flat top",
         {10, 10, 0, 0},
         {20, 10, 100, 0},
         {10, 14, 0, 40},
         Join({Row(10, 10, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}),
               Row(11, 10, {10, 19, 28, 38, 47, 56, 66, 75}), Row(12, 10, {20, 28, 36, 44, 53, 61}),
               Row(13, 10, {30, 38, 46})})},
        // All corners in column 5: every row has w = 0 and takes u of edge B (the short edge):
        // 0, 40 on its upper part, 80, 90 on its lower part (edge A would give 25, 50, 75).
        {"edges meet exactly",
         {5, 0, 0, 0},
         {5, 2, 80, 0},
         {5, 4, 100, 0},
         Join({Row(0, 5, {0}), Row(1, 5, {40}), Row(2, 5, {80}), Row(3, 5, {90})})},
        // Edge B drifts right by a quarter pixel per row: 0 < w < 1 draws one pixel with u of
        // edge A (25 per row), not of edge B (50 per row).
        {"edges less than a pixel apart",
         {5, 0, 0, 0},
         {6, 4, 200, 0},
         {5, 4, 100, 0},
         Join({Row(0, 5, {0}), Row(1, 5, {25}), Row(2, 5, {50}), Row(3, 5, {75})})},
    };
    for (const TriangleCase& tc : cases) {
        // Drawn from any corner order, a triangle without tied rows gives the same pixels.
        std::array<TexCorner, 3> corners = {tc.a, tc.b, tc.c};
        std::array<int, 3> order = {0, 1, 2};
        do {
            const std::vector<std::uint8_t> frame =
                Draw(corners[order[0]], corners[order[1]], corners[order[2]], texture);
            std::vector<std::uint8_t> want(64000, kUntouched);
            for (const Pixel& p : tc.pixels)
                want[p.y * 320 + p.x] = static_cast<std::uint8_t>(p.colour);
            for (int i = 0; i < 64000; ++i) {
                ASSERT_EQ(frame[i], want[i]) << tc.name << ", corner order " << order[0] << order[1]
                                             << order[2] << ", pixel " << i % 320 << "," << i / 320;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(TexTriangleTest, ColourOffsetWrapsAndTexelZeroIsDrawn) {
    struct Case {
        std::uint8_t texel;
        std::int16_t offset;
        std::uint8_t colour;
    };
    const Case cases[] = {{200, -128, 72}, {128, -128, 0}, {0, 0, 0}, {200, 0, 200}, {250, 10, 4}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> texture(65536, c.texel);
        const std::vector<std::uint8_t> frame =
            Draw({100, 100, 0, 0}, {120, 100, 50, 0}, {100, 120, 0, 50}, texture, c.offset);
        EXPECT_EQ(frame[105 * 320 + 105], c.colour) << int{c.texel} << " + " << c.offset;
    }
}

// Edge positions depend only on the distance from the top corner, so a triangle cut by the
// frame's edge shows exactly the pixels of the same triangle moved fully inside.
TEST(TexTriangleTest, CutAtTheFrameEdgesLikeTheSameTriangleMovedInside) {
    std::vector<std::uint8_t> texture(65536);
    for (int i = 0; i < 65536; ++i) texture[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 3);
    auto moved = [](TexCorner c, int dx, int dy) {
        c.x = static_cast<std::int16_t>(c.x + dx);
        c.y = static_cast<std::int16_t>(c.y + dy);
        return c;
    };
    const TexCorner a{-60, -40, 3, 250}, b{150, 30, 240, 20}, c{40, 150, 100, 180};
    const std::vector<std::uint8_t> cut = Draw(a, b, c, texture);
    // Moved right by 70 and down by 45 it lies inside the frame.
    const std::vector<std::uint8_t> inside =
        Draw(moved(a, 70, 45), moved(b, 70, 45), moved(c, 70, 45), texture);
    for (int y = 0; y + 45 < 200; ++y) {
        for (int x = 0; x + 70 < 320; ++x) {
            ASSERT_EQ(cut[y * 320 + x], inside[(y + 45) * 320 + x + 70]) << x << "," << y;
        }
    }
    // And a triangle reaching past the right and bottom edges matches its part inside.
    const std::vector<std::uint8_t> far =
        Draw(moved(a, 250, 130), moved(b, 250, 130), moved(c, 250, 130), texture);
    for (int y = 130; y < 200; ++y) {
        for (int x = 250; x < 320; ++x) {
            ASSERT_EQ(far[y * 320 + x], inside[(y - 130 + 45) * 320 + x - 250 + 70])
                << x << "," << y;
        }
    }
}

TEST(TexTriangleTest, NeverWritesOutsideTheFrameWhateverTheCorners) {
    const std::vector<std::uint8_t> texture = SumTexture();
    constexpr std::size_t kGuard = 4096;
    std::vector<std::uint8_t> memory(kGuard + 64000 + kGuard, 0x5A);
    std::uint8_t* frame = memory.data() + kGuard;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto coordinate = [&](int kind) -> std::int16_t {
        switch (kind) {
            case 0:
                return static_cast<std::int16_t>(next());  // anywhere in 16 bits
            case 1:
                return static_cast<std::int16_t>(next() % 800) - 240;  // around the frame
            default:
                return static_cast<std::int16_t>(next() % 3 ? -32768 : 32767);
        }
    };
    for (int i = 0; i < 600; ++i) {
        const int kind = i % 3;
        TexCorner corners[3];
        for (TexCorner& c : corners) {
            c = {coordinate(kind), coordinate(kind), static_cast<std::int16_t>(next()),
                 static_cast<std::int16_t>(next())};
        }
        TexTriangle(corners[0], corners[1], corners[2], texture.data(), -128, frame);
    }
    for (std::size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[i], 0x5A) << "written " << kGuard - i << " bytes before the frame";
        ASSERT_EQ(memory[kGuard + 64000 + i], 0x5A) << "written " << i << " bytes past the frame";
    }
}

// --- The face: transform, FaceCut and the order carried from frame to frame -------------------

struct FaceFixture : ::testing::Test {
    std::unique_ptr<engine3d::P3dObject> object = std::make_unique<engine3d::P3dObject>();
    std::unique_ptr<engine3d::ObjectTables> tables = std::make_unique<engine3d::ObjectTables>();
    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(65536);

    void SetUp() override {
        engine3d::BuildSinTables();
        // Texel (u, v) holds v: each face below takes one texture row and so one colour.
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 256; ++u) texture[v * 256 + u] = static_cast<std::uint8_t>(v);
        }
    }

    // A triangle of three new vertices at depth z; all its texels come from row `colour`.
    void AddFace(std::int16_t x, std::int16_t y, std::int16_t z, std::uint16_t colour) {
        const int v = object->vertexCount;
        object->vertices[v] = {x, y, z};
        object->vertices[v + 1] = {static_cast<std::int16_t>(x + 60), y, z};
        object->vertices[v + 2] = {x, static_cast<std::int16_t>(y + 60), z};
        for (int k = 0; k < 3; ++k)
            object->texCoords[v + k] = {static_cast<std::uint16_t>(k), colour};
        object->vertexCount = static_cast<std::int16_t>(v + 3);
        ++object->faceCount;
        object->faces[object->faceCount] = {static_cast<std::uint16_t>(v),
                                            static_cast<std::uint16_t>(v + 1),
                                            static_cast<std::uint16_t>(v + 2), 0};
    }

    std::vector<std::uint8_t> Frame(int faceCut) {
        std::vector<std::uint8_t> frame(64000, 0);
        DrawFaces(*object, *tables, faceCut, texture.data(), 0, frame.data());
        return frame;
    }

    static std::vector<int> ColoursIn(const std::vector<std::uint8_t>& frame) {
        std::vector<int> colours;
        for (std::uint8_t p : frame) {
            if (p != 0 && std::find(colours.begin(), colours.end(), p) == colours.end()) {
                colours.push_back(p);
            }
        }
        std::sort(colours.begin(), colours.end());
        return colours;
    }
};

TEST_F(FaceFixture, TurnsAboutTheVerticalAxisAndProjectsAtDepth300) {
    object->vertexCount = 1;
    object->vertices[0] = {100, 20, 50};
    TransformObject(*object, *tables, 0);
    // Column 100 * 128 div 350 + 160, row 20 * 128 div 350 + 100.
    EXPECT_EQ(object->vertexInfo[0].screenX, 196);
    EXPECT_EQ(object->vertexInfo[0].screenY, 107);
    TransformObject(*object, *tables, 90);
    // A quarter turn: (x, y, z) becomes (z, y, -x), so the depth is 300 - 100.
    EXPECT_EQ(tables->RotatedVertices[0].x, 50);
    EXPECT_EQ(tables->RotatedVertices[0].z, -100);
    EXPECT_EQ(object->vertexInfo[0].screenX, 50 * 128 / 200 + 160);
    EXPECT_EQ(object->vertexInfo[0].screenY, 20 * 128 / 200 + 100);
}

TEST_F(FaceFixture, FaceCutDrawsTheNearestFacesAndPaintsTheNearestLast) {
    AddFace(-100, -50, 60, 10);  // far
    AddFace(-60, -30, -60, 20);  // nearest, overlapping both others
    AddFace(-20, -10, 0, 30);    // between
    engine3d::InitFaceOrder(*object, *tables);
    TransformObject(*object, *tables, 0);

    EXPECT_EQ(ColoursIn(Frame(3)), std::vector<int>{20});
    EXPECT_EQ(ColoursIn(Frame(2)), (std::vector<int>{20, 30}));
    const std::vector<std::uint8_t> all = Frame(1);
    EXPECT_EQ(ColoursIn(all), (std::vector<int>{10, 20, 30}));
    // Where the far face and the nearest one overlap, the nearest was drawn last.
    const engine3d::VertexInfo& corner = object->vertexInfo[3];  // the nearest face's corner
    EXPECT_EQ(all[(corner.screenY + 2) * 320 + corner.screenX + 2], 20);
}

TEST_F(FaceFixture, EqualDepthsSwapAsTheSortLeavesThemFrameAfterFrame) {
    AddFace(-30, -30, 0, 40);
    AddFace(-30, -30, 0, 50);  // the same place and depth
    engine3d::InitFaceOrder(*object, *tables);
    // The partition exchanges two equal keys, and each frame sorts the order the last one left:
    // the face on top changes every frame.
    const int pixel = (-30 * 128 / 300 + 100 + 2) * 320 + (-30 * 128 / 300 + 160 + 2);
    std::vector<int> onTop;
    for (int frame = 0; frame < 4; ++frame) {
        TransformObject(*object, *tables, 0);
        onTop.push_back(Frame(1)[pixel]);
    }
    EXPECT_EQ(onTop, (std::vector<int>{50, 40, 50, 40}));
}

TEST_F(FaceFixture, AnEmptyObjectDrawsNothing) {
    engine3d::InitFaceOrder(*object, *tables);
    TransformObject(*object, *tables, 0);
    EXPECT_TRUE(ColoursIn(Frame(806)).empty());
    EXPECT_TRUE(ColoursIn(Frame(1)).empty());
}

}  // namespace
}  // namespace tunnel
