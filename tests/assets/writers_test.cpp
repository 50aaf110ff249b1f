// The asset builder's PCX and P3D writers, on small pictures and meshes whose bytes follow
// from the formats by hand.
#include <gtest/gtest.h>

#include <stdexcept>

#include "assets/lib/p3d.h"
#include "assets/lib/pcx.h"
#include "objects.h"
#include "tests/assets_support/pcx.h"

namespace assets_test {
namespace {

using assets::Bytes;

// The encoded scan lines of a 320-wide picture: everything between header and trailer.
Bytes ImageData(const Bytes& pcx) {
    return Bytes(pcx.begin() + 128, pcx.end() - 769);
}

TEST(PcxWriter, RunsStopAtSixtyThreeAndAtTheEndOfEachLine) {
    // Two lines of one colour: each is 5 runs of 63 and one of 5, and the second line starts
    // its own runs although its colour goes on from the first.
    std::vector<std::uint8_t> pixels(320 * 2, 7);
    const Bytes data = ImageData(assets::WritePcx(320, 2, pixels, {}));
    const Bytes line{0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xC5, 7};
    ASSERT_EQ(data.size(), 2 * line.size());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 12), line);
    EXPECT_EQ(Bytes(data.begin() + 12, data.end()), line);
}

TEST(PcxWriter, BytesFromC0hUpAreWrittenAsRunsOfOne) {
    std::vector<std::uint8_t> pixels(320, 0);
    pixels[0] = 0xBF;  // a literal
    pixels[1] = 0xC0;  // would read as a run code
    pixels[2] = 0xFF;
    const Bytes data = ImageData(assets::WritePcx(320, 1, pixels, {}));
    const Bytes start{0xBF, 0xC1, 0xC0, 0xC1, 0xFF};
    ASSERT_GE(data.size(), start.size());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 5), start);
    const Pcx p = ReadPcx(assets::WritePcx(320, 1, pixels, {}));
    EXPECT_EQ(p.pixels, pixels);
    EXPECT_EQ(p.bytesBeforeTrailer, 0u);
}

TEST(PcxWriter, HeaderAndPaletteTrailer) {
    assets::Palette palette{};
    palette[0] = {63, 1, 0};
    palette[255] = {2, 32, 63};
    const Bytes pcx = assets::WritePcx(320, 256, std::vector<std::uint8_t>(320 * 256, 1), palette);
    const Pcx p = ReadPcx(pcx);
    ExpectLoaderFormat(p, 320, 256);
    // 6-bit values shifted left by 2: the loader's shift right gives them back.
    EXPECT_EQ(p.trailer[0], 252);
    EXPECT_EQ(p.trailer[1], 4);
    EXPECT_EQ(p.trailer[765], 8);
    EXPECT_EQ(p.trailer[766], 128);
    EXPECT_EQ(p.trailer[767], 252);
    EXPECT_EQ(p.palette[255], (Colour{2, 32, 63}));
}

TEST(PcxWriter, RejectsWhatCannotBeStored) {
    assets::Palette bright{};
    bright[9] = {0, 64, 0};
    EXPECT_THROW(assets::WritePcx(320, 1, std::vector<std::uint8_t>(320), bright),
                 std::invalid_argument);
    EXPECT_THROW(assets::WritePcx(320, 2, std::vector<std::uint8_t>(320), {}),
                 std::invalid_argument);
    EXPECT_THROW(assets::WritePcx(0, 0, {}, {}), std::invalid_argument);
}

// Two triangles on the square 0 1 2 3, sharing the edge 0-2.
assets::P3dMesh Square() {
    assets::P3dMesh m;
    m.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, -3}, {0, 10, 0}};
    m.faces = {{0, 1, 2}, {0, 2, 3}};
    return m;
}

TEST(P3dWriter, VertexListsNameTheFacesInAscendingOrder) {
    const P3d o = ReadP3d(assets::WriteP3d(Square()));
    ASSERT_TRUE(o.sizeMatches);
    EXPECT_EQ(o.vertexCount, 4);
    EXPECT_EQ(o.faceCount, 2);
    EXPECT_EQ(o.texFlag, 0);
    EXPECT_EQ(o.vertices[2], (std::array<int, 3>{10, 10, -3}));
    EXPECT_EQ(o.faces[1], (std::array<int, 4>{0, 2, 3, 0}));
    // Face numbers are 1-based; the slots after the count hold 0.
    const std::array<std::array<int, 3>, 4> expected{{{2, 1, 2}, {1, 1, 0}, {2, 1, 2}, {1, 2, 0}}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(o.lists[v][0], expected[v][0]) << "vertex " << v;
        EXPECT_EQ(o.lists[v][1], expected[v][1]) << "vertex " << v;
        EXPECT_EQ(o.lists[v][2], expected[v][2]) << "vertex " << v;
        for (int k = 3; k < 17; ++k) EXPECT_EQ(o.lists[v][k], 0) << "vertex " << v << " slot " << k;
    }
}

TEST(P3dWriter, TextureBlockFollowsTheFaces) {
    assets::P3dMesh m = Square();
    m.texCoords = {{0, 0}, {255, 0}, {255, 255}, {0, 200}};
    const Bytes b = assets::WriteP3d(m);
    EXPECT_EQ(b.size(), 5u + 6 * 4 + 8 * 2 + 4 * 4 + 34 * 4);
    const P3d o = ReadP3d(b);
    ASSERT_TRUE(o.sizeMatches);
    EXPECT_EQ(o.texFlag, 1);
    EXPECT_EQ(o.tex[3], (std::array<int, 2>{0, 200}));
    EXPECT_EQ(o.lists[0][0], 2);
}

TEST(P3dWriter, RejectsMeshesTheFormatCannotCarry) {
    struct Case {
        const char* what;
        assets::P3dMesh mesh;
    };
    std::vector<Case> cases;
    {
        assets::P3dMesh m = Square();
        m.faces.push_back({1, 1, 3});
        cases.push_back({"a face repeating a vertex", m});
    }
    {
        assets::P3dMesh m = Square();
        m.vertices.push_back({5, 5, 5});
        cases.push_back({"a vertex on no face", m});
    }
    {
        assets::P3dMesh m = Square();
        m.faces.push_back({0, 1, 4});
        cases.push_back({"a face naming a missing vertex", m});
    }
    {
        // A fan of 17 triangles around vertex 0.
        assets::P3dMesh m;
        m.vertices.push_back({0, 0, 0});
        for (int k = 0; k < 18; ++k) m.vertices.push_back({k, 10, 0});
        for (int k = 1; k < 18; ++k) m.faces.push_back({0, k, k + 1});
        cases.push_back({"a vertex on 17 faces", m});
    }
    {
        assets::P3dMesh m = Square();
        m.texCoords = {{0, 0}, {256, 0}, {0, 0}, {0, 0}};
        cases.push_back({"a texture column past 255", m});
    }
    {
        assets::P3dMesh m = Square();
        m.vertices[1].x = 40000;
        cases.push_back({"a coordinate past 16 bits", m});
    }
    for (const Case& c : cases)
        EXPECT_THROW(assets::WriteP3d(c.mesh), std::invalid_argument) << c.what;
}

}  // namespace
}  // namespace assets_test
