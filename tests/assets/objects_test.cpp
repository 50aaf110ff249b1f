// The two objects of the 3D object parts: counts, ranges and vertex lists as the parts expect
// them, closed surfaces, and the engine's 16-bit arithmetic staying exact on them at every
// angle the parts reach.
#include "objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/assets_support/entries.h"

namespace assets_test {
namespace {

struct ObjectCase {
    const char* name;
    int vertices, faces;
    std::array<std::pair<int, int>, 3> range;
    int minCount, maxCount;
    bool sheared;  // also drawn with the sheared rotation
};

const ObjectCase kObjects[] = {
    {"DONUT.P3D", 432, 864, {{{-180, 180}, {-180, 180}, {-46, 46}}}, 6, 6, true},
    {"SMARTY.P3D", 414, 820, {{{-177, 174}, {-170, 180}, {-35, 111}}}, 3, 14, false},
};

void PrintTo(const ObjectCase& c, std::ostream* os) {
    *os << c.name;
}

class ObjectTest : public testing::TestWithParam<ObjectCase> {};

TEST_P(ObjectTest, CountsRangesAndLists) {
    const ObjectCase& c = GetParam();
    const P3d o = ReadP3d(Entry(c.name));
    ASSERT_TRUE(o.sizeMatches);
    EXPECT_EQ(o.vertexCount, c.vertices);
    EXPECT_EQ(o.faceCount, c.faces);
    EXPECT_EQ(o.texFlag, 0);
    EXPECT_EQ(ObjectProblems(o), "");
    for (int axis = 0; axis < 3; ++axis) {
        const auto [lo, hi] =
            std::minmax_element(o.vertices.begin(), o.vertices.end(),
                                [axis](const auto& a, const auto& b) { return a[axis] < b[axis]; });
        EXPECT_EQ((*lo)[axis], c.range[axis].first) << "axis " << axis;
        EXPECT_EQ((*hi)[axis], c.range[axis].second) << "axis " << axis;
    }
    int lo = 99, hi = 0;
    for (const auto& list : o.lists) lo = std::min(lo, list[0]), hi = std::max(hi, list[0]);
    EXPECT_EQ(lo, c.minCount);
    EXPECT_EQ(hi, c.maxCount);
}

// Every edge lies on exactly two faces: the surfaces are closed, so drawn translucent every
// line of sight crosses an even number of layers.
TEST_P(ObjectTest, SurfacesAreClosed) {
    const P3d o = ReadP3d(Entry(GetParam().name));
    ASSERT_TRUE(o.sizeMatches);
    std::map<std::pair<int, int>, int> edges;
    for (const auto& f : o.faces)
        for (int k = 0; k < 3; ++k)
            ++edges[{std::min(f[k], f[(k + 1) % 3]), std::max(f[k], f[(k + 1) % 3])}];
    int open = 0;
    for (const auto& [e, n] : edges) open += n != 2;
    EXPECT_EQ(open, 0) << "edges not on exactly two faces";
}

// The vertex pass multiplies 16-bit values by table entries up to 128 and the face pass forms
// the normal in 16-bit arithmetic: both are exact only while the values stay small enough.
TEST_P(ObjectTest, EngineArithmeticStaysExactAtEveryAngle) {
    const ObjectCase& c = GetParam();
    const P3d o = ReadP3d(Entry(c.name));
    ASSERT_TRUE(o.sizeMatches);
    for (bool sheared : {false, true}) {
        if (sheared && !c.sheared) continue;
        for (int angle = 0; angle < 360; angle += 4) {
            const int s = SinTab(angle), cs = CosTab(angle);
            std::vector<std::array<long, 3>> r;
            int worst = 0;
            for (const auto& v : o.vertices) {
                const int y1 = Mul128(v[1], cs) - Mul128(v[2], s),
                          z1 = Mul128(v[1], s) + Mul128(v[2], cs);
                const int x2 = Mul128(v[0], cs) - Mul128(y1, s);
                const int y2 =
                    sheared ? Mul128(x2, s) + Mul128(y1, cs) : Mul128(v[0], s) + Mul128(y1, cs);
                worst = std::max({worst, std::abs(v[0]), std::abs(v[1]), std::abs(v[2]),
                                  std::abs(y1), std::abs(x2)});
                r.push_back({x2, y2, z1});
            }
            ASSERT_LE(worst, 255) << "a factor past 255 at angle " << angle
                                  << (sheared ? " sheared" : "");
            for (const auto& f : o.faces) {
                const auto &a = r[f[0]], &b = r[f[1]], &cc = r[f[2]];
                const long e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const long e2[3] = {cc[0] - a[0], cc[1] - a[1], cc[2] - a[2]};
                const long products[6] = {e1[1] * e2[2], e1[2] * e2[1], e1[2] * e2[0],
                                          e1[0] * e2[2], e1[0] * e2[1], e1[1] * e2[0]};
                for (long p : products)
                    ASSERT_LE(std::labs(p), 32767) << "normal product at angle " << angle;
                const long n[3] = {products[0] - products[1], products[2] - products[3],
                                   products[4] - products[5]};
                for (long v : n)
                    ASSERT_LE(std::labs(v), 32767) << "normal component at angle " << angle;
                ASSERT_LE(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 2147483647L)
                    << "normal length at angle " << angle;
            }
        }
    }
}

// The rasterisers of the standard-rotation scenes do not clip: every corner must land on the
// screen, within the columns 64..258 and rows 5..200 that the parts were laid out for.
TEST_P(ObjectTest, StandardRotationKeepsEveryCornerOnTheScreen) {
    const P3d o = ReadP3d(Entry(GetParam().name));
    ASSERT_TRUE(o.sizeMatches);
    int c0 = 999, c1 = -999, r0 = 999, r1 = -999;
    for (int angle = 0; angle < 360; angle += 4) {
        const int s = SinTab(angle), cs = CosTab(angle);
        for (const auto& v : o.vertices) {
            const int y1 = Mul128(v[1], cs) - Mul128(v[2], s),
                      z1 = Mul128(v[1], s) + Mul128(v[2], cs);
            const int x2 = Mul128(v[0], cs) - Mul128(y1, s), y2 = Mul128(v[0], s) + Mul128(y1, cs);
            const auto p = Project(x2, y2, z1 + 305);
            c0 = std::min(c0, p[0]), c1 = std::max(c1, p[0]), r0 = std::min(r0, p[1]),
            r1 = std::max(r1, p[1]);
        }
    }
    EXPECT_GE(c0, 64);
    EXPECT_LE(c1, 258);
    EXPECT_GE(r0, 5);
    EXPECT_LE(r1, 200);
}

TEST(Donut, HasTheVertexTheObjectPartProjects) {
    const P3d o = ReadP3d(Entry("DONUT.P3D"));
    EXPECT_NE(std::find(o.vertices.begin(), o.vertices.end(), std::array<int, 3>{134, 0, 46}),
              o.vertices.end());
}

INSTANTIATE_TEST_SUITE_P(Objects, ObjectTest, testing::ValuesIn(kObjects), [](const auto& info) {
    return std::string(info.param.name).substr(0, std::string(info.param.name).find('.'));
});

}  // namespace
}  // namespace assets_test
