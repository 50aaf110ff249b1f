// The Gouraud fillers: corner order, spans and shade steps, clipping, the additive rule, and
// that no triangle writes outside the 64,000-byte frame.
#include "engine3d/gouraud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine3d::GouraudCorner;
using Fill = void (*)(std::uint8_t*, GouraudCorner, GouraudCorner, GouraudCorner);

constexpr int W = 320;
constexpr int H = 200;
constexpr int kFrame = 64000;
constexpr std::uint8_t kGuard = 0xA5;

// A frame with a frame's worth of guard bytes on either side.
struct GuardedFrame {
    explicit GuardedFrame(std::uint8_t background = 0) : memory(3 * kFrame, kGuard) {
        std::fill(frame(), frame() + kFrame, background);
    }
    std::uint8_t* frame() { return memory.data() + kFrame; }
    std::uint8_t at(int x, int y) { return frame()[y * W + x]; }
    bool GuardsIntact() const {
        for (int i = 0; i < kFrame; ++i) {
            if (memory[i] != kGuard || memory[2 * kFrame + i] != kGuard) return false;
        }
        return true;
    }
    std::vector<std::uint8_t> memory;
};

struct Variant {
    const char* name;
    Fill fill;
};
const Variant kVariants[] = {{"plain", engine3d::GouraudTriangle},
                             {"clip", engine3d::GouraudTriangleClip},
                             {"add", engine3d::GouraudTriangleAdd}};

// On a black frame the additive rule writes what the others write.
TEST(GouraudTriangle, FlatTopRowsSpansAndShades) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        GuardedFrame f;
        v.fill(f.frame(), {0, 10, 0}, {10, 10, 100}, {0, 20, 100});
        // Row 10 starts on the short edge at column 0: 11 pixels, step 100 * 65536 div 11.
        const int row10[] = {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90};
        for (int x = 0; x < 11; ++x) EXPECT_EQ(f.at(x, 10), row10[x]) << "column " << x;
        // Row 19: the short edge at 90 and one pixel to the long edge: n = 2, step 5.
        EXPECT_EQ(f.at(0, 19), 90);
        EXPECT_EQ(f.at(1, 19), 95);
        // Row 10 + r covers 11 - r pixels; rows 9 and 20 (the bottom corner's) stay empty.
        for (int y = 0; y < H; ++y) {
            int covered = 0;
            for (int x = 0; x < W; ++x) covered += f.at(x, y) != 0 || (x == 0 && y == 10);
            const int expected = y >= 10 && y < 20 ? 11 - (y - 10) : 0;
            EXPECT_EQ(covered, expected) << "row " << y;
        }
        EXPECT_TRUE(f.GuardsIntact());
    }
}

TEST(GouraudTriangle, CornersOnOneRowDrawNothing) {
    const GouraudCorner cases[][3] = {
        {{0, 10, 50}, {10, 10, 60}, {319, 10, 70}},
        {{5, 0, 200}, {5, 0, 200}, {5, 0, 200}},
        {{-500, 199, 1}, {900, 199, 2}, {160, 199, 3}},
    };
    for (const Variant& v : kVariants) {
        for (const auto& c : cases) {
            GuardedFrame f;
            v.fill(f.frame(), c[0], c[1], c[2]);
            EXPECT_EQ(std::count(f.frame(), f.frame() + kFrame, 0), kFrame) << v.name;
        }
    }
}

// Column 0 and 1 of rows 0..8 for two thin triangles: (0, 0, 0), (mid, 4, 200), (0, 8, 40).
// With mid = 0 both edges meet in every row (D = 0): one pixel with the short edge's shade.
// With mid = 1 the short edge lies less than a pixel right of the long one (0 < D < 1): one
// pixel with the long edge's shade; only on row 4, a whole pixel apart, do two pixels appear.
TEST(GouraudTriangle, OnePixelRowsTakeTheRightEdgesShade) {
    struct Case {
        std::int16_t midX;
        int column0[9];
        int column1[9];
    };
    const Case cases[] = {
        {0, {0, 50, 100, 150, 200, 160, 120, 80, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, {0, 5, 10, 15, 20, 25, 30, 35, 0}, {0, 0, 0, 0, 110, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GuardedFrame f;
        engine3d::GouraudTriangle(f.frame(), {0, 0, 0}, {c.midX, 4, 200}, {0, 8, 40});
        for (int y = 0; y < 9; ++y) {
            EXPECT_EQ(f.at(0, y), c.column0[y]) << "mid " << c.midX << " row " << y;
            EXPECT_EQ(f.at(1, y), c.column1[y]) << "mid " << c.midX << " row " << y;
            EXPECT_EQ(f.at(2, y), 0);
        }
    }
}

// A triangle over rows -17..217 and columns -40..300. Moving a triangle by whole pixels moves
// its pixels and keeps their shades, so copies moved down, up and right show the rows and
// columns that the clipped drawing skipped; where both are on screen they must agree.
TEST(GouraudTriangleClip, KeepsTheInterpolationOfSkippedRowsAndColumns) {
    const GouraudCorner t[3] = {{-40, -17, 10}, {300, 60, 250}, {120, 217, 90}};
    const auto moved = [&](int dx, int dy) {
        auto f = std::make_unique<GuardedFrame>();
        auto m = [&](GouraudCorner c) {
            return GouraudCorner{static_cast<std::int16_t>(c.x + dx),
                                 static_cast<std::int16_t>(c.y + dy), c.c};
        };
        engine3d::GouraudTriangleClip(f->frame(), m(t[0]), m(t[1]), m(t[2]));
        EXPECT_TRUE(f->GuardsIntact());
        return f;
    };
    auto original = moved(0, 0);
    for (int y = 0; y < H; ++y) {
        bool any = false;
        for (int x = 0; x < W; ++x) any |= original->at(x, y) != 0;
        EXPECT_TRUE(any) << "row " << y << " is inside the triangle";
    }
    struct Shift {
        int dx, dy;
    };
    for (Shift s : {Shift{0, 17}, Shift{0, -18}, Shift{40, 0}, Shift{40, 17}}) {
        auto other = moved(s.dx, s.dy);
        int compared = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const int x2 = x + s.dx, y2 = y + s.dy;
                if (x2 < 0 || x2 >= W || y2 < 0 || y2 >= H) continue;
                ASSERT_EQ(original->at(x, y), other->at(x2, y2))
                    << "(" << x << ", " << y << ") moved by " << s.dx << ", " << s.dy;
                ++compared;
            }
        }
        EXPECT_GT(compared, 40000);
    }
}

TEST(GouraudTriangleClip, TrianglesOffTheScreenDrawNothing) {
    const GouraudCorner cases[][3] = {
        {{10, -50, 9}, {300, -10, 9}, {50, 0, 9}},     // above row 0: row 0 is its bottom row
        {{-100, 20, 9}, {-1, 50, 9}, {-60, 180, 9}},   // left of column 0
        {{10, 200, 9}, {300, 260, 9}, {150, 400, 9}},  // below row 199
        {{320, 0, 9}, {900, 100, 9}, {400, 199, 9}},   // right of column 319
    };
    for (const Variant& v : kVariants) {
        for (const auto& c : cases) {
            GuardedFrame f;
            v.fill(f.frame(), c[0], c[1], c[2]);
            EXPECT_EQ(std::count(f.frame(), f.frame() + kFrame, 0), kFrame) << v.name;
            EXPECT_TRUE(f.GuardsIntact());
        }
    }
}

// Whatever the corners, all three variants keep to the frame.
TEST(GouraudTriangle, NeverWritesOutsideTheFrame) {
    const GouraudCorner cases[][3] = {
        {{-32768, -32768, 0}, {32767, 0, 255}, {0, 32767, 128}},
        {{-32768, 100, 7}, {32767, 100, 7}, {160, 101, 7}},
        {{319, -5, 1}, {400, 205, 200}, {-80, 199, 90}},
        {{0, 0, 255}, {319, 0, 255}, {319, 200, 255}},
        {{32767, -32768, 3}, {-32768, 32767, 250}, {32767, 32767, 60}},
    };
    for (const Variant& v : kVariants) {
        for (const auto& c : cases) {
            GuardedFrame f(1);
            v.fill(f.frame(), c[0], c[1], c[2]);
            EXPECT_TRUE(f.GuardsIntact()) << v.name;
        }
    }
}

TEST(GouraudTriangleAdd, SaturatesAt255) {
    struct Case {
        std::uint8_t before, shade, after;
    };
    for (Case c : {Case{250, 10, 255}, Case{250, 5, 255}, Case{250, 4, 254}, Case{0, 7, 7},
                   Case{255, 255, 255}, Case{100, 0, 100}}) {
        GuardedFrame f(c.before);
        const std::int16_t s = c.shade;
        engine3d::GouraudTriangleAdd(f.frame(), {10, 10, s}, {60, 10, s}, {10, 60, s});
        EXPECT_EQ(f.at(20, 20), c.after) << int{c.before} << " + " << int{c.shade};
        EXPECT_EQ(f.at(100, 100), c.before);
    }
}

}  // namespace
