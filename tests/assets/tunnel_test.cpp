// The tunnel's entries: the two lookup maps with their common hole and their profiles, the
// wall texture, and the face with its counts, ranges and where the tunnel part projects it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "objects.h"
#include "tests/assets_support/entries.h"
#include "tests/assets_support/pcx.h"

namespace assets_test {
namespace {

constexpr int kCx = 162, kCy = 102;  // the tunnel's vanishing point

TEST(TunnelMaps, BothAreZeroOnTheSameCentralDiscAndTheAngleMapNowhereElse) {
    const Pcx angle = ReadPcx(Entry("XCOORD.PCX")), depth = ReadPcx(Entry("YCOORD.PCX"));
    ASSERT_EQ(angle.pixels.size(), 64000u);
    ASSERT_EQ(depth.pixels.size(), 64000u);
    int count = 0, x0 = 320, x1 = -1, y0 = 200, y1 = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool hole = angle.at(x, y) == 0;
            EXPECT_EQ(depth.at(x, y) == 0, hole) << "at " << x << "," << y;
            if (!hole) continue;
            ++count;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            EXPECT_LE(std::hypot(x - kCx, y - kCy), 21.0)
                << "a hole pixel far from the centre at " << x << "," << y;
        }
    EXPECT_EQ(count, 1325);
    EXPECT_EQ(x0, 141);
    EXPECT_EQ(x1, 183);
    EXPECT_EQ(y0, 81);
    EXPECT_EQ(y1, 123);
}

TEST(TunnelMaps, DepthGrowsWithTheDistanceFromTheCentreAlone) {
    const Pcx depth = ReadPcx(Entry("YCOORD.PCX"));
    // Outside the hole: the same value at the same distance, and never less farther out.
    std::map<int, int> byDistance;  // squared distance -> value
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (depth.at(x, y) == 0) continue;
            const int d2 = (x - kCx) * (x - kCx) + (y - kCy) * (y - kCy);
            const auto [it, fresh] = byDistance.emplace(d2, depth.at(x, y));
            if (!fresh) {
                EXPECT_EQ(it->second, depth.at(x, y)) << "at " << x << "," << y;
            }
        }
    int last = 0;
    for (const auto& [d2, v] : byDistance) {
        EXPECT_GE(v, last) << "at squared distance " << d2;
        last = v;
    }
    // The orientation values: about 30 at distance 24, 78 at 30 ... 255 in the corners.
    const std::pair<int, int> profile[] = {{24, 30},  {30, 78},  {42, 135},
                                           {60, 180}, {90, 216}, {132, 240}};
    for (const auto& [distance, value] : profile) {
        EXPECT_NEAR(depth.at(kCx + distance, kCy), value, 3) << "to the right at " << distance;
        EXPECT_NEAR(depth.at(kCx - distance, kCy), value, 3) << "to the left at " << distance;
        if (kCy + distance < 200) {
            EXPECT_NEAR(depth.at(kCx, kCy + distance), value, 3) << "below at " << distance;
        }
    }
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}})
        EXPECT_EQ(depth.at(x, y), 255);
}

TEST(TunnelMaps, AngleTurnsClockwiseOnceAroundTheCentre) {
    const Pcx angle = ReadPcx(Entry("XCOORD.PCX"));
    EXPECT_NEAR(angle.at(kCx + 60, kCy), 66, 3);   // right
    EXPECT_NEAR(angle.at(kCx, kCy + 60), 130, 3);  // below
    EXPECT_NEAR(angle.at(kCx - 60, kCy), 194, 3);  // left
    const int above = angle.at(kCx, kCy - 60);     // straight above it wraps
    EXPECT_TRUE(above >= 250 || above <= 5) << above;
    // Around a circle of radius 70, 15 degrees apart clockwise from straight up: steps of
    // about 10.7 (256 units a turn), adding up to one whole turn.
    int total = 0;
    for (int k = 0; k < 24; ++k) {
        auto at = [&](int step) {
            const double a = step * M_PI / 12;
            return angle.at(kCx + static_cast<int>(std::lround(70 * std::sin(a))),
                            kCy - static_cast<int>(std::lround(70 * std::cos(a))));
        };
        const int delta = (at(k + 1) - at(k) + 256) % 256;
        EXPECT_NEAR(delta, 10.7, 1.5)
            << "between " << 15 * k << " and " << 15 * (k + 1) << " degrees";
        total += delta;
    }
    EXPECT_EQ(total, 256);
}

// Mean colour difference between two columns (or rows) of the texture tile.
double Difference(const Pcx& p, int a, int b, bool columns) {
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        const Colour& c1 = p.palette[columns ? p.at(a, i) : p.at(i, a)];
        const Colour& c2 = p.palette[columns ? p.at(b, i) : p.at(i, b)];
        sum += std::abs(c1.r - c2.r) + std::abs(c1.g - c2.g) + std::abs(c1.b - c2.b);
    }
    return sum / 256;
}

TEST(TunnelTexture, ColoursPaletteAndASeamlessTile) {
    const Pcx p = ReadPcx(Entry("BRUK2.PCX"));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_LT(p.at(x, y), 128) << "at " << x << "," << y;
            // Right of the tile nothing: the still picture shows columns 32..287 only.
            if (x >= 256) {
                ASSERT_EQ(p.at(x, y), 0) << "at " << x << "," << y;
            }
        }
    EXPECT_EQ(p.palette[0], (Colour{0, 0, 0}));
    for (int i = 128; i < 255; ++i) EXPECT_EQ(p.palette[i], (Colour{0, 0, 0})) << "entry " << i;
    EXPECT_EQ(p.palette[255], (Colour{63, 63, 63}));
    // The tunnel wraps both ways at 256: the step across each edge is no rougher than the
    // steps between neighbours inside (at most as rough as nine tenths of them).
    for (bool columns : {true, false}) {
        std::vector<double> inside;
        for (int i = 0; i < 255; ++i) inside.push_back(Difference(p, i, i + 1, columns));
        std::sort(inside.begin(), inside.end());
        EXPECT_LE(Difference(p, 255, 0, columns), inside[inside.size() * 9 / 10])
            << (columns ? "columns" : "rows");
    }
}

TEST(TunnelFace, CountsRangesAndTextureCoordinates) {
    const P3d o = ReadP3d(Entry("CHRMFACE.P3D"));
    ASSERT_TRUE(o.sizeMatches);
    EXPECT_EQ(o.vertexCount, 488);
    EXPECT_EQ(o.faceCount, 806);
    EXPECT_EQ(o.texFlag, 1);
    EXPECT_EQ(ObjectProblems(o), "");
    const std::array<std::pair<int, int>, 3> range{{{-110, 110}, {-180, 172}, {-73, 67}}};
    for (int axis = 0; axis < 3; ++axis) {
        const auto [lo, hi] =
            std::minmax_element(o.vertices.begin(), o.vertices.end(),
                                [axis](const auto& a, const auto& b) { return a[axis] < b[axis]; });
        EXPECT_EQ((*lo)[axis], range[axis].first) << "axis " << axis;
        EXPECT_EQ((*hi)[axis], range[axis].second) << "axis " << axis;
    }
    const auto [u0, u1] = std::minmax_element(o.tex.begin(), o.tex.end(),
                                              [](auto& a, auto& b) { return a[0] < b[0]; });
    const auto [v0, v1] = std::minmax_element(o.tex.begin(), o.tex.end(),
                                              [](auto& a, auto& b) { return a[1] < b[1]; });
    EXPECT_EQ((*u0)[0], 47);
    EXPECT_EQ((*u1)[0], 208);
    EXPECT_EQ((*v0)[1], 0);
    EXPECT_EQ((*v1)[1], 255);
}

// The tunnel part turns the face about its vertical axis by multiples of 4 degrees at depth
// 300: x' = m(z, S) + m(x, C), z' = m(z, C) - m(x, S), then projects it.
TEST(TunnelFace, StaysWithinColumns101To219AtEveryAngleThePartUses) {
    const P3d o = ReadP3d(Entry("CHRMFACE.P3D"));
    ASSERT_TRUE(o.sizeMatches);
    int lo = 320, hi = -1;
    for (int angle = 0; angle < 360; angle += 4) {
        const int s = SinTab(angle), c = CosTab(angle);
        for (const auto& v : o.vertices) {
            const int x = Mul128(v[2], s) + Mul128(v[0], c);
            const int z = Mul128(v[2], c) - Mul128(v[0], s);
            const auto p = Project(x, v[1], z + 300);
            lo = std::min(lo, p[0]);
            hi = std::max(hi, p[0]);
        }
    }
    EXPECT_GE(lo, 101);
    EXPECT_LE(hi, 219);
}

}  // namespace
}  // namespace assets_test
