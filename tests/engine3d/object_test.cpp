// The object transform: sine tables, table products, rotation modes, projection, face shading,
// the depth sort's exchanges and the painter's order of a rendered frame.
#include "engine3d/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "engine3d/trig.h"
#include "tests/engine3d/p3d_fixture.h"

namespace {

using engine3d::GouraudVariant;
using engine3d::ObjectFrameParams;
using engine3d::P3dFace;
using engine3d::RotationMode;

class ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override { engine3d::BuildSinTables(); }
};

TEST_F(ObjectTest, SineTablesHoldTheirTellingValues) {
    struct Entry {
        int angle, value;
    };
    for (Entry e : {Entry{0, 0}, Entry{4, 9}, Entry{30, 64}, Entry{45, 91}, Entry{60, 111},
                    Entry{90, 128}, Entry{270, -128}}) {
        EXPECT_EQ(engine3d::SinTab[e.angle], e.value) << "sin " << e.angle;
    }
    for (Entry e : {Entry{0, 128}, Entry{4, 128}, Entry{90, 0}, Entry{180, -128}}) {
        EXPECT_EQ(engine3d::CosTab[e.angle], e.value) << "cos " << e.angle;
    }
}

TEST_F(ObjectTest, TableProductsTruncateAfterA16BitProduct) {
    struct Case {
        std::int16_t p, t, result;
    };
    for (Case c :
         {Case{-1, 64, 0}, Case{-3, 64, -1}, Case{255, 128, 255}, Case{-255, 127, -253},
          Case{100, -128, -100}, Case{300, 128, -212}}) {  // 38,400 held in 16 bits is -27,136
        EXPECT_EQ(engine3d::MulTab(c.p, c.t), c.result) << c.p << " * " << c.t;
    }
}

TEST_F(ObjectTest, RotationAtTellingAngles) {
    struct Case {
        engine3d::P3dVertex v;
        std::uint16_t angle;
        RotationMode mode;
        engine3d::RotatedVertex expected;
    };
    const Case cases[] = {
        {{134, 0, 46}, 0, RotationMode::Standard, {134, 0, 46}},
        {{134, 0, 46}, 0, RotationMode::Sheared, {134, 0, 46}},
        {{-180, 37, -46}, 0, RotationMode::Sheared, {-180, 37, -46}},
        // At 90 degrees: (x, y, z) becomes (z, x, y), sheared (z, z, y).
        {{-180, 37, -46}, 90, RotationMode::Standard, {-46, -180, 37}},
        {{-180, 37, -46}, 90, RotationMode::Sheared, {-46, -46, 37}},
        {{5, -7, 9}, 90, RotationMode::Sheared, {9, 9, -7}},
        // At 30 degrees (s = 64, c = 111) the sheared y uses the new x: 43 * 64 div 128 = 21.
        {{100, 100, 0}, 30, RotationMode::Standard, {43, 124, 50}},
        {{100, 100, 0}, 30, RotationMode::Sheared, {43, 95, 50}},
    };
    for (const Case& c : cases) {
        const auto r = engine3d::RotateVertex(c.v, c.angle, c.mode);
        EXPECT_EQ(r.x, c.expected.x) << c.angle;
        EXPECT_EQ(r.y, c.expected.y) << c.angle;
        EXPECT_EQ(r.z, c.expected.z) << c.angle;
    }
}

TEST_F(ObjectTest, ProjectionOntoTheScreen) {
    struct Case {
        std::int16_t x, y, z, column, row;
    };
    for (Case c : {Case{134, 0, 351, 208, 100}, Case{-180, 180, 259, 72, 188},
                   Case{0, 0, 0, 160, 100}, Case{1, -1, 0, 288, -28}}) {  // depth 0 counts as 1
        const auto p = engine3d::ProjectPoint(c.x, c.y, c.z);
        EXPECT_EQ(p.x, c.column);
        EXPECT_EQ(p.y, c.row);
    }
}

// Everything the render needs for one object, on the heap (the tables are large).
struct Scene {
    explicit Scene(const fixture::Mesh& mesh) {
        const auto bytes = fixture::P3dBytes(mesh);
        EXPECT_TRUE(engine3d::ParseP3d(bytes, *object, engine3d::P3dTexture::Skip));
        engine3d::InitFaceOrder(*object, *tables);
    }
    void Render(std::uint16_t angle, const ObjectFrameParams& params) {
        engine3d::RenderObjectFrame(*object, *tables, angle, params, frame.data());
    }
    std::unique_ptr<engine3d::P3dObject> object = std::make_unique<engine3d::P3dObject>();
    std::unique_ptr<engine3d::ObjectTables> tables = std::make_unique<engine3d::ObjectTables>();
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(64000, 0);
};

TEST_F(ObjectTest, VertexAt134_0_46ProjectsToColumn208) {
    Scene s({{{134, 0, 46}, {0, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}, {}});
    s.Render(0, {});
    EXPECT_EQ(s.object->vertexInfo[0].screenX, 208);
    EXPECT_EQ(s.object->vertexInfo[0].screenY, 100);
}

// Face 1 faces the viewer, face 2 holds the z axis, face 3 is tilted by 45 degrees:
// n = (0, -1250, 1250) after the division by 8, r = 1767, 1250 * 255 div 1767 = 180.
TEST_F(ObjectTest, FaceShadesAndTheirMeanAtEveryCorner) {
    fixture::Mesh mesh = fixture::TwoFaces();
    mesh.vertices.push_back({0, 100, 100});
    mesh.faces.push_back({0, 1, 4});
    struct Case {
        ObjectFrameParams params;
        int face[3];
        int vertex[5];
    };
    const Case cases[] = {
        {{RotationMode::Standard, 8, 255, GouraudVariant::Plain},
         {255, 0, 180},
         {(255 + 0 + 180) / 3, (255 + 0 + 180) / 3, 255, 0, 180}},
        {{RotationMode::Sheared, 1, 32, GouraudVariant::Add},  // at angle 0 no mode turns
         {32, 0, 32 * 10000 / 14142},
         {(32 + 0 + 22) / 3, (32 + 0 + 22) / 3, 32, 0, 22}},
    };
    for (const Case& c : cases) {
        Scene s(mesh);
        s.Render(0, c.params);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(s.object->faces[f + 1].shade, c.face[f]) << f + 1;
        EXPECT_EQ(s.object->faces[0].shade, 0);
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(engine3d::VertexShade(*s.object, v), c.vertex[v]) << v;
    }
}

// A far face seen head-on (shade 255, key 100) and a near, tilted one in front of the screen's
// centre (n = (0, -100, 200), r = 223, shade 200 * 255 div 223 = 228, key -160 div 3 = -53): the
// near one is drawn last, whichever comes first in the file, and ends as FaceOrder[0].
TEST_F(ObjectTest, NearestFaceIsDrawnLast) {
    const fixture::Mesh nearFirst{{{-20, -20, -60},
                                   {20, -20, -60},
                                   {0, 20, -40},
                                   {-60, -60, 100},
                                   {60, -60, 100},
                                   {0, 60, 100}},
                                  {{0, 1, 2}, {3, 4, 5}},
                                  {}};
    fixture::Mesh farFirst = nearFirst;
    std::swap(farFirst.faces[0], farFirst.faces[1]);
    for (const auto& mesh : {nearFirst, farFirst}) {
        Scene s(mesh);
        s.Render(0, {});
        EXPECT_EQ(s.frame[100 * 320 + 160], 228);
        EXPECT_EQ(s.frame[115 * 320 + 160], 255);  // below the near face, inside the far one
        EXPECT_EQ(s.tables->FaceOrder[0].a, 0);    // the near face (0, 1, 2)
        EXPECT_EQ(s.tables->FaceOrder[1].a, 3);
        EXPECT_EQ(s.tables->DepthKey[0], -53);
        EXPECT_EQ(s.tables->DepthKey[1], 100);
    }
}

TEST_F(ObjectTest, EmptyObjectDrawsNothing) {
    Scene s({{}, {}, {}});
    s.Render(0, {});
    EXPECT_EQ(std::count(s.frame.begin(), s.frame.end(), 0), 64000);
}

// Faces named by their first corner, so that the order the sort leaves can be read back.
std::vector<int> SortedOrder(std::vector<std::int16_t> keys) {
    std::vector<P3dFace> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) order[i].a = static_cast<std::uint16_t>(i);
    engine3d::SortFaces(order, keys, 0, static_cast<int>(keys.size()) - 1);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    std::vector<int> faces;
    for (const P3dFace& f : order) faces.push_back(f.a);
    return faces;
}

// Worked through the partition by hand: [5 5 5] swaps positions 0 and 2, then 0 and 1;
// [3 1 3 2] swaps 0 and 3, then 0 and 1, and the two faces of key 3 change places.
TEST(SortFaces, EqualKeysEndWhereTheExchangesPutThem) {
    EXPECT_EQ(SortedOrder({5, 5, 5}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(SortedOrder({3, 1, 3, 2}), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(SortedOrder({-1, -32768, 32767}), (std::vector<int>{1, 0, 2}));  // signed keys
    EXPECT_EQ(SortedOrder({7}), (std::vector<int>{0}));
}

// The textbook form: recurse into both sides of every Hoare partition.
void ReferenceSort(std::vector<P3dFace>& order, std::vector<std::int16_t>& keys, int lo, int hi) {
    if (lo >= hi) return;
    const std::int16_t pivot = keys[lo];
    int i = lo - 1, j = hi + 1;
    for (;;) {
        do ++i;
        while (keys[i] < pivot);
        do --j;
        while (keys[j] > pivot);
        if (i >= j) break;
        std::swap(keys[i], keys[j]);
        std::swap(order[i], order[j]);
    }
    ReferenceSort(order, keys, lo, j);
    ReferenceSort(order, keys, j + 1, hi);
}

// Every frame hands the sort the order of the frame before: nearly sorted, with many equal
// keys, the worst case for a first-key pivot. The result must be the textbook's, face by face.
TEST(SortFaces, NearlySortedOrdersOf864KeysAsTheTextbookSortsThem) {
    std::vector<std::vector<std::int16_t>> inputs;
    std::vector<std::int16_t> sorted(864);
    for (int i = 0; i < 864; ++i) sorted[i] = static_cast<std::int16_t>(i / 4 - 100);
    inputs.push_back(sorted);
    auto nearly = sorted;
    for (int i = 5; i + 1 < 864; i += 37) std::swap(nearly[i], nearly[i + 1]);
    for (int i = 0; i < 864; i += 101) nearly[i] = static_cast<std::int16_t>(nearly[i] + 3);
    inputs.push_back(nearly);
    inputs.push_back(std::vector<std::int16_t>(sorted.rbegin(), sorted.rend()));
    inputs.push_back(std::vector<std::int16_t>(864, 12));
    std::mt19937 random(305);
    std::uniform_int_distribution<int> depth(-46, 46);
    std::vector<std::int16_t> shuffled(864);
    for (auto& k : shuffled) k = static_cast<std::int16_t>(depth(random));
    inputs.push_back(shuffled);
    for (const auto& keys : inputs) {
        std::vector<P3dFace> order(864), expected(864);
        for (int i = 0; i < 864; ++i) order[i].a = expected[i].a = static_cast<std::uint16_t>(i);
        auto k = keys, expectedKeys = keys;
        engine3d::SortFaces(order, k, 0, 863);
        ReferenceSort(expected, expectedKeys, 0, 863);
        EXPECT_EQ(k, expectedKeys);
        for (int i = 0; i < 864; ++i) ASSERT_EQ(order[i].a, expected[i].a) << "position " << i;
    }
}

}  // namespace
