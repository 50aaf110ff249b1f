// The engine against a plain reading of its rules (reference_engine.h): the depth sort exchange
// by exchange, the fillers byte by byte on random triangles, and whole frames of rotating tori
// with their face order, keys and shades, through both vector paths of the fillers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "engine3d/depth_sort.h"
#include "engine3d/gouraud.h"
#include "engine3d/object.h"
#include "engine3d/trig.h"
#include "tests/engine3d/p3d_fixture.h"
#include "tests/engine3d/reference_engine.h"

namespace {

using engine3d::GouraudCorner;
using engine3d::GouraudVariant;
using engine3d::ObjectFrameParams;
using engine3d::P3dFace;
using engine3d::RotationMode;

// Runs the body once with the fillers as the processor allows and once on SSE2 alone.
class BothVectorPaths : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        engine3d::BuildSinTables();
        engine3d::LimitToPortableVectors(GetParam());
    }
    void TearDown() override { engine3d::LimitToPortableVectors(false); }
};
INSTANTIATE_TEST_SUITE_P(Engine, BothVectorPaths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Portable" : "Native"; });

// ---------------------------------------------------------------------------------------------
// The depth sort.

void ExpectSameExchanges(const std::vector<std::int16_t>& keys, int lo, int hi) {
    const int n = static_cast<int>(keys.size());
    std::vector<P3dFace> order(n), expectedOrder(n);
    for (int i = 0; i < n; ++i) order[i].a = expectedOrder[i].a = static_cast<std::uint16_t>(i);
    auto sortedKeys = keys, expectedKeys = keys;
    std::vector<engine3d::SortExchange> exchanges;
    std::vector<reference::Exchange> expected;
    engine3d::SortFaces(order, sortedKeys, lo, hi, exchanges);
    reference::Sort(expectedOrder, expectedKeys, lo, hi, &expected);
    ASSERT_EQ(exchanges.size(), expected.size()) << n << " keys, " << lo << ".." << hi;
    for (std::size_t e = 0; e < expected.size(); ++e) {
        ASSERT_EQ(exchanges[e].i, expected[e].i) << "exchange " << e;
        ASSERT_EQ(exchanges[e].j, expected[e].j) << "exchange " << e;
    }
    EXPECT_EQ(sortedKeys, expectedKeys);
    for (int i = 0; i < n; ++i) ASSERT_EQ(order[i].a, expectedOrder[i].a) << "position " << i;
    // Without the log the sort must end in the same order.
    std::vector<P3dFace> plain(n);
    for (int i = 0; i < n; ++i) plain[i].a = static_cast<std::uint16_t>(i);
    auto plainKeys = keys;
    engine3d::SortFaces(plain, plainKeys, lo, hi);
    EXPECT_EQ(plainKeys, expectedKeys);
    for (int i = 0; i < n; ++i) ASSERT_EQ(plain[i].a, expectedOrder[i].a) << "position " << i;
}

TEST(SortFacesExchanges, AsTheTextbookMakesThem) {
    std::mt19937 random(864);
    const auto keysOf = [&](int n, int spread, int runs) {
        std::vector<std::int16_t> keys(n);
        std::uniform_int_distribution<int> depth(-spread, spread);
        for (auto& k : keys) k = static_cast<std::int16_t>(depth(random));
        if (runs > 0) {  // sorted runs of equal keys with a few strays, like a frame's keys
            std::sort(keys.begin(), keys.end());
            for (int s = 0; s < runs; ++s) std::swap(keys[random() % n], keys[random() % n]);
        }
        return keys;
    };
    for (int n = 1; n <= 40; ++n) {
        for (int round = 0; round < 20; ++round) {
            ExpectSameExchanges(keysOf(n, 1 + round % 5, round % 3), 0, n - 1);
        }
    }
    for (int n : {200, 864, 1024, 1500, 5000}) {  // up to the tables' capacity and past it
        for (int spread : {0, 3, 46, 32767}) {
            for (int runs : {0, 5, 60}) ExpectSameExchanges(keysOf(n, spread, runs), 0, n - 1);
        }
    }
    // Parts of the tables, and the extreme keys.
    ExpectSameExchanges(keysOf(300, 20, 10), 17, 250);
    ExpectSameExchanges(keysOf(300, 20, 0), 299, 299);
    std::vector<std::int16_t> extremes;
    for (int i = 0; i < 300; ++i) extremes.push_back(i % 3 == 0 ? -32768 : i % 3 == 1 ? 32767 : 0);
    ExpectSameExchanges(extremes, 0, 299);
    ExpectSameExchanges(std::vector<std::int16_t>(777, -32768), 0, 776);
}

// ---------------------------------------------------------------------------------------------
// The fillers.

constexpr int kFrame = 64000;

// Corners of several kinds: on the screen with shades of one ramp, narrow, wide shades, partly
// or far off the screen, on the bottom rows, on shared rows and columns.
GouraudCorner RandomCorner(std::mt19937& random, int kind) {
    const auto in = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    int x = 0, y = 0, c = 0;
    switch (kind) {
        case 0:
            x = in(0, 319), y = in(0, 200), c = in(0, 255);
            break;
        case 1:
            x = in(150, 170), y = in(90, 100), c = in(0, 255);
            break;
        case 2:
            x = in(0, 319), y = in(0, 200), c = in(-32768, 32767);
            break;
        case 3:
            x = in(-400, 720), y = in(-300, 500), c = in(0, 255);
            break;
        case 4:
            x = in(-32768, 32767), y = in(-32768, 32767), c = in(-32768, 32767);
            break;
        case 5:
            x = in(0, 319), y = in(185, 200), c = in(0, 300);
            break;
        default:
            x = in(0, 3) * 100 + in(0, 19), y = in(0, 5) * 40, c = in(0, 1) * 255;
            break;
    }
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
            static_cast<std::int16_t>(c)};
}

TEST_P(BothVectorPaths, FillersDrawWhatTheRuleDraws) {
    using Fill = void (*)(std::uint8_t*, GouraudCorner, GouraudCorner, GouraudCorner);
    struct Variant {
        Fill fill;
        reference::Pixel rule;
    };
    const Variant variants[] = {{engine3d::GouraudTriangle, reference::Pixel::Write},
                                {engine3d::GouraudTriangleClip, reference::Pixel::Write},
                                {engine3d::GouraudTriangleAdd, reference::Pixel::Add}};
    std::mt19937 random(GetParam() ? 2 : 1);
    // Frames with a frame's worth of guard bytes on either side, over a patterned background.
    std::vector<std::uint8_t> engine(3 * kFrame, 0xA5), expected(3 * kFrame, 0xA5);
    for (int i = 0; i < kFrame; ++i)
        engine[kFrame + i] = expected[kFrame + i] = static_cast<std::uint8_t>(i * 7 >> 5);
    for (const Variant& v : variants) {
        for (int batch = 0; batch < 300; ++batch) {
            for (int t = 0; t < 12; ++t) {
                // Anywhere in 16 bits (kind 4) is slow to draw by the rule: now and then.
                const int kind = t == 0                 ? (batch % 8 == 0 ? 4 : 3)
                                 : (batch + t) % 7 == 4 ? 0
                                                        : (batch + t) % 7;
                const GouraudCorner a = RandomCorner(random, kind), b = RandomCorner(random, kind),
                                    c = RandomCorner(random, kind);
                v.fill(engine.data() + kFrame, a, b, c);
                reference::Triangle(expected.data() + kFrame, a, b, c, v.rule);
            }
            ASSERT_TRUE(engine == expected) << "batch " << batch;
        }
    }
}

// A mesh in one call: quads of a grid, two triangles each, whose rows and shared edges overlap
// their neighbours' so that the order of the triangles shows; the vertices pushed about by up
// to `shake` pixels, some grids reaching past the screen's edges. Every triangle is drawn by
// the rule in turn.
TEST_P(BothVectorPaths, MeshInOneCallDrawsWhatTheRuleDraws) {
    struct Grid {
        int left, top, spacing, columns, rows, shake, shadeSpread;
    };
    const Grid grids[] = {
        {69, 30, 7, 26, 20, 12, 40},     // small quads on the screen, like a waving cloth
        {0, 0, 3, 107, 67, 2, 255},      // tiny ones over the whole screen
        {10, 150, 9, 34, 6, 6, 200},     // down to the last rows
        {-40, -30, 23, 18, 13, 15, 60},  // past every edge
        {40, 20, 31, 9, 6, 25, 3000},    // large ones, shades far apart
    };
    std::mt19937 random(GetParam() ? 12 : 11);
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.spacing);
        const auto in = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        std::vector<GouraudCorner> vertices;
        for (int j = 0; j < g.rows; ++j) {
            for (int i = 0; i < g.columns; ++i) {
                vertices.push_back(
                    {static_cast<std::int16_t>(g.left + g.spacing * i + in(-g.shake, g.shake)),
                     static_cast<std::int16_t>(g.top + g.spacing * j + in(-g.shake, g.shake)),
                     static_cast<std::int16_t>(100 + in(0, g.shadeSpread))});
            }
        }
        std::vector<GouraudCorner> corners;
        for (int j = 0; j + 1 < g.rows; ++j) {
            for (int i = 0; i + 1 < g.columns; ++i) {
                const int v = g.columns * j + i;
                for (const int k :
                     {v, v + 1, v + g.columns + 1, v, v + g.columns, v + g.columns + 1}) {
                    corners.push_back(vertices[k]);
                }
            }
        }
        std::vector<std::uint8_t> engine(3 * kFrame, 0xA5), expected(3 * kFrame, 0xA5);
        for (int i = 0; i < kFrame; ++i)
            engine[kFrame + i] = expected[kFrame + i] = static_cast<std::uint8_t>(i * 7 >> 5);
        engine3d::GouraudTriangles(engine.data() + kFrame, corners.data(), corners.size() / 3);
        for (std::size_t t = 0; t < corners.size(); t += 3) {
            reference::Triangle(expected.data() + kFrame, corners[t], corners[t + 1],
                                corners[t + 2], reference::Pixel::Write);
        }
        ASSERT_TRUE(engine == expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Whole frames.

// A torus like the first object part's: `ring` segments around the ring, `tube` around the
// tube, each quad split in two faces; `jitter` moves every vertex by up to that many units.
fixture::Mesh Torus(int ring, int tube, double ringRadius, double tubeRadius, int jitter,
                    unsigned seed) {
    fixture::Mesh mesh;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> shake(-jitter, jitter);
    for (int i = 0; i < ring; ++i) {
        const double theta = 2 * std::numbers::pi * i / ring;
        for (int j = 0; j < tube; ++j) {
            const double phi = 2 * std::numbers::pi * j / tube;
            const double r = ringRadius + tubeRadius * std::cos(phi);
            mesh.vertices.push_back(
                {static_cast<std::int16_t>(std::lround(r * std::cos(theta)) + shake(random)),
                 static_cast<std::int16_t>(std::lround(r * std::sin(theta)) + shake(random)),
                 static_cast<std::int16_t>(std::lround(tubeRadius * std::sin(phi)) +
                                           shake(random))});
        }
    }
    const auto index = [&](int i, int j) {
        return static_cast<std::uint16_t>((i % ring) * tube + (j % tube));
    };
    for (int i = 0; i < ring; ++i) {
        for (int j = 0; j < tube; ++j) {
            mesh.faces.push_back({index(i, j), index(i + 1, j), index(i + 1, j + 1)});
            mesh.faces.push_back({index(i, j), index(i + 1, j + 1), index(i, j + 1)});
        }
    }
    return mesh;
}

TEST_P(BothVectorPaths, TorusFramesAsTheRulesDrawThem) {
    struct Case {
        fixture::Mesh mesh;
        ObjectFrameParams params;
        bool clear;  // otherwise the frames pile up (the additive rule saturates)
    };
    const Case cases[] = {
        {Torus(36, 12, 134, 46, 0, 1),
         {RotationMode::Standard, 8, 255, GouraudVariant::Plain},
         true},
        {Torus(36, 12, 134, 46, 0, 1), {RotationMode::Sheared, 8, 255, GouraudVariant::Clip}, true},
        {Torus(36, 12, 134, 46, 0, 1), {RotationMode::Standard, 1, 32, GouraudVariant::Add}, true},
        {Torus(24, 10, 120, 60, 9, 2),
         {RotationMode::Sheared, 8, 255, GouraudVariant::Plain},
         true},
        {Torus(30, 16, 100, 70, 4, 3), {RotationMode::Standard, 8, 16, GouraudVariant::Add}, false},
        {Torus(40, 12, 200, 50, 2, 4),
         {RotationMode::Standard, 8, 255, GouraudVariant::Clip},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.params.variant));
        auto object = std::make_unique<engine3d::P3dObject>();
        auto tables = std::make_unique<engine3d::ObjectTables>();
        ASSERT_TRUE(
            engine3d::ParseP3d(fixture::P3dBytes(c.mesh), *object, engine3d::P3dTexture::Skip));
        engine3d::InitFaceOrder(*object, *tables);
        reference::Object expected(*object);
        std::vector<std::uint8_t> frame(kFrame, 0), expectedFrame(kFrame, 0);
        for (int k = 0; k < 135; ++k) {  // one and a half turns of 4 degrees, as the parts turn
            const auto angle = static_cast<std::uint16_t>(4 * k % 360);
            if (c.clear) {
                std::fill(frame.begin(), frame.end(), 0);
                std::fill(expectedFrame.begin(), expectedFrame.end(), 0);
            }
            engine3d::RenderObjectFrame(*object, *tables, angle, c.params, frame.data());
            expected.Render(angle, c.params, expectedFrame.data());
            ASSERT_TRUE(frame == expectedFrame) << "angle " << angle;
            const int faces = static_cast<int>(expected.order.size());
            for (int i = 0; i < faces; ++i) {
                ASSERT_EQ(tables->FaceOrder[i].a, expected.order[i].a) << "angle " << angle;
                ASSERT_EQ(tables->FaceOrder[i].b, expected.order[i].b);
                ASSERT_EQ(tables->FaceOrder[i].c, expected.order[i].c);
                ASSERT_EQ(tables->DepthKey[i], expected.keys[i]);
                ASSERT_EQ(object->faces[i + 1].shade, expected.shades[i + 1]);
            }
            for (std::size_t v = 0; v < expected.vertices.size(); ++v) {
                ASSERT_EQ(object->vertexInfo[v].screenX, expected.screen[v].x);
                ASSERT_EQ(object->vertexInfo[v].screenY, expected.screen[v].y);
                ASSERT_EQ(tables->RotatedVertices[v].z, expected.rotated[v].z);
            }
        }
    }
}

}  // namespace
