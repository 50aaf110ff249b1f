// The fire part's palette and fire step, in-process.
#include "parts/fire/fire_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "tests/fire/fire_rule.h"

namespace {

constexpr int kW = 320;
constexpr std::size_t kFrame = 64000;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

TEST(FirePalette, GlowRedYellowTowardWhiteThenYellow) {
    machine::CreateLocal();
    partlib::InitLibrary();
    partlib::BlackPalette();
    fire::SetFirePalette();
    std::uint8_t pal[768];
    partlib::GetPalette(0, 256, pal);
    struct Entry {
        int index;
        Rgb colour;
    };
    const Entry table[] = {
        {0, {0, 0, 0}},      {1, {0, 0, 2}},     {10, {0, 0, 20}},   {11, {0, 0, 18}},
        {19, {0, 0, 2}},     {20, {0, 0, 0}},    {21, {0, 0, 0}},    {22, {1, 0, 0}},
        {84, {63, 0, 0}},    {85, {63, 0, 0}},   {86, {63, 1, 0}},   {148, {63, 63, 0}},
        {149, {63, 63, 0}},  {150, {63, 63, 1}}, {151, {63, 63, 1}}, {249, {63, 63, 50}},
        {250, {63, 63, 51}}, {251, {63, 63, 0}}, {255, {63, 63, 0}},
    };
    for (const Entry& e : table) {
        const Rgb got{pal[3 * e.index], pal[3 * e.index + 1], pal[3 * e.index + 2]};
        EXPECT_EQ(got, e.colour) << "register " << e.index;
    }
}

// One hot pixel of 200 on black, one step: where its heat goes, worked out by hand from the
// rule (each renewed pixel is the floor of a quarter of itself and the three below it).
struct Pixel {
    int x, y, value;
};
struct HotCase {
    const char* name;
    std::uint16_t counter;  // before the step
    Pixel hot;
    std::vector<Pixel> after;  // every pixel that is not 0 afterwards
};

const HotCase kHotCases[] = {
    // Odd frame: row 50 renews odd columns, so the pixel stays; above it the checkerboard
    // alternates and each renewed pixel already sees the new row below.
    {"odd frame, middle of the picture",
     0,
     {10, 50, 200},
     {{10, 50, 200},
      {10, 49, 50},
      {9, 48, 12},
      {11, 48, 12},
      {8, 47, 3},
      {10, 47, 6},
      {12, 47, 3},
      {9, 46, 2},
      {11, 46, 2},
      {10, 45, 1}}},
    // Even frame: row 100 is renewed too (from the black row 101).
    {"even frame reaches row 100",
     1,
     {20, 100, 200},
     {{20, 100, 50},
      {19, 99, 12},
      {21, 99, 12},
      {18, 98, 3},
      {20, 98, 6},
      {22, 98, 3},
      {19, 97, 2},
      {21, 97, 2},
      {20, 96, 1}}},
    // Odd frame: row 100 is left alone, row 99 renews even columns.
    {"odd frame leaves row 100",
     0,
     {20, 100, 200},
     {{20, 100, 200},
      {20, 99, 50},
      {19, 98, 12},
      {21, 98, 12},
      {18, 97, 3},
      {20, 97, 6},
      {22, 97, 3},
      {19, 96, 2},
      {21, 96, 2},
      {20, 95, 1}}},
    // The 16-bit counter wraps from 65535 to 0: an even frame.
    {"counter wraps to an even frame",
     0xFFFF,
     {10, 50, 200},
     {{10, 50, 50},
      {9, 49, 12},
      {11, 49, 12},
      {8, 48, 3},
      {10, 48, 6},
      {12, 48, 3},
      {9, 47, 2},
      {11, 47, 2},
      {10, 46, 1}}},
    // At the row ends the three pixels below wrap in linear addressing: column 0 of row 49
    // takes the last pixel of its own row, column 319 of row 48 the first of row 50.
    {"row ends wrap",
     0,
     {319, 49, 200},
     {{319, 49, 200},
      {0, 49, 50},
      {1, 48, 12},
      {319, 48, 50},
      {0, 47, 3},
      {2, 47, 3},
      {318, 47, 12},
      {1, 46, 1},
      {317, 46, 3},
      {319, 46, 3},
      {318, 45, 1}}},
};

TEST(FireStep, CarriesOneHotPixelUpward) {
    for (const HotCase& c : kHotCases) {
        std::vector<std::uint8_t> screen(kFrame, 0);
        screen[c.hot.y * kW + c.hot.x] = static_cast<std::uint8_t>(c.hot.value);
        std::vector<std::uint8_t> want(kFrame, 0);
        for (const Pixel& p : c.after) want[p.y * kW + p.x] = static_cast<std::uint8_t>(p.value);
        std::uint16_t counter = c.counter;
        fire::FireStep(counter, screen.data());
        EXPECT_EQ(counter, static_cast<std::uint16_t>(c.counter + 1)) << c.name;
        for (std::size_t i = 0; i < kFrame; ++i) {
            ASSERT_EQ(screen[i], want[i])
                << c.name << ": pixel (" << i % kW << ", " << i / kW << ")";
        }
    }
}

// Rows 0..99 at 255 over black rows 100 and 101: a renewed pixel can no longer be 255 (one of
// the pixels it averages has already cooled), one that was left alone still is.
TEST(FireStep, CheckerboardMovesUpOnOddFramesAndTwoFramesRenewEveryPixel) {
    struct Case {
        std::uint16_t counter;
        int steps;
        int parityShift;  // renewed after one step: columns x with x % 2 == (y + shift) % 2
    };
    for (const Case c : {Case{0, 1, 1}, Case{1, 1, 0}, Case{0, 2, -1}, Case{1, 2, -1}}) {
        std::vector<std::uint8_t> screen(kFrame, 0);
        std::fill(screen.begin(), screen.begin() + 100 * kW, 255);
        std::uint16_t counter = c.counter;
        for (int s = 0; s < c.steps; ++s) fire::FireStep(counter, screen.data());
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < kW; ++x) {
                const bool renewed = c.parityShift < 0 || x % 2 == (y + c.parityShift) % 2;
                ASSERT_EQ(screen[y * kW + x] < 255, renewed)
                    << "counter " << c.counter << ", " << c.steps << " steps: (" << x << ", " << y
                    << ") = " << int(screen[y * kW + x]);
            }
        }
    }
}

// The step writes rows 0..100 and reads rows 0..101 only; on odd frames the row above the top
// is skipped, not written in front of the buffer.
TEST(FireStep, StaysInsideRowsZeroTo101) {
    for (std::uint16_t start : {0, 1}) {
        std::vector<std::uint8_t> a(kW + kFrame, 77), b(kW + kFrame, 77);
        std::mt19937 random(start + 5);
        for (int i = 0; i < 102 * kW; ++i) a[kW + i] = b[kW + i] = random() & 0xFF;
        for (std::size_t i = kW + 102 * kW; i < b.size(); ++i) b[i] = random() & 0xFF;
        const std::vector<std::uint8_t> bBefore = b;
        std::uint16_t ca = start, cb = start;
        fire::FireStep(ca, a.data() + kW);
        fire::FireStep(cb, b.data() + kW);
        for (int i = 0; i < kW; ++i) ASSERT_EQ(a[i], 77) << "in front of row 0, byte " << i;
        for (int i = 0; i < 101 * kW; ++i) ASSERT_EQ(a[kW + i], b[kW + i]) << "pixel " << i;
        for (std::size_t i = kW + 101 * kW; i < b.size(); ++i) ASSERT_EQ(b[i], bBefore[i]);
    }
}

// Any picture, many frames in a row: byte for byte what the rule gives.
TEST(FireStep, MatchesThePlainRuleOverManyFrames) {
    std::mt19937 random(1994);
    for (std::uint16_t start : {0, 1, 0xFFFE}) {
        std::vector<std::uint8_t> mine(kFrame), rule(kFrame);
        for (std::size_t i = 0; i < kFrame; ++i) mine[i] = rule[i] = random() & 0xFF;
        std::uint16_t cm = start, cr = start;
        for (int step = 0; step < 40; ++step) {
            fire::FireStep(cm, mine.data());
            firetest::PlainFireStep(cr, rule.data());
            ASSERT_EQ(cm, cr);
            ASSERT_EQ(mine, rule) << "from counter " << start << ", step " << step;
        }
    }
}

}  // namespace
