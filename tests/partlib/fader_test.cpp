// The palette fader: step values, partial ranges, the two DAC write variants.
#include "partlib/fader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "machine/machine.h"
#include "partlib/screen.h"
#include "tests/partlib/fixture.h"

namespace partlib_test {
namespace {

using namespace partlib;

// Reads component k (0 red, 1 green, 2 blue) of a register from the emulated DAC, so an
// expectation on it covers what reached the hardware and not just what the library left in OutPal.
std::uint8_t Dac(int reg, int k) {
    return machine::State().pc.dac.reg[reg][k];
}

struct Fade {
    std::uint8_t base, target;
    std::int16_t step;
    std::uint8_t result;
};
// The expected value is base + Trunc((target - base) * step / 64). For 63 to 0 at step 8 that is
// 63 + Trunc(-504 / 64) = 63 - 7 = 56. Step 1 moves nothing, because 63 / 64 truncates to 0. Step
// 65 still lands on the target, because 63 * 65 / 64 = 63.98 truncates to 63.
const Fade kFades[] = {
    {63, 0, 0, 63},
    {63, 0, 1, 63},
    {63, 0, 2, 62},
    {63, 0, 8, 56},
    {63, 0, 63, 1},
    {63, 0, 64, 0},
    {63, 0, 65, 0},
    {0, 63, 0, 0},
    {0, 63, 1, 0},
    {0, 63, 2, 1},
    {0, 63, 8, 7},
    {0, 63, 63, 62},
    {0, 63, 64, 63},
    {0, 63, 65, 63},
    // Truncation toward zero on the way down: 20 + Trunc(63 * -10 / 64) = 20 - 9.
    {20, 10, 63, 11},
    {20, 10, 1, 20},
    {10, 20, 63, 19},
    {10, 20, 32, 15},
    {5, 5, 40, 5},
};

class FaderTest : public LibraryTest {
  protected:
    // The inherited set-up has to come first, since it creates the machine whose DAC SetPalette
    // fills. Afterwards the DAC holds the start colours and OutPal their complements: register 7
    // starts at 7 and has the target 56.
    void SetUp() override {
        LibraryTest::SetUp();
        std::uint8_t base[768];
        for (int i = 0; i < 256; ++i) {
            std::memset(base + 3 * i, i, 3);  // register i: (i, i, i) & 63 in the DAC
            std::memset(OutPal + 3 * i, 63 - (i & 63), 3);
        }
        SetPalette(0, 256, base);
    }
};

TEST_F(FaderTest, StepsGiveBasePlusTruncatedShareOfTheDifference) {
    for (const Fade& f : kFades) {
        std::uint8_t base[768];
        for (int i = 0; i < 256; ++i) {
            // Red and green fade, blue has nowhere to go.
            base[3 * i] = base[3 * i + 1] = base[3 * i + 2] = f.base;
            OutPal[3 * i] = OutPal[3 * i + 1] = f.target;
            OutPal[3 * i + 2] = f.base;
        }
        // The start colours go to the DAC and the targets to OutPal, because PrepareFadeToTarget
        // fades from the one to the other. Both are filled anew for each row of the table, as
        // ApplyFadeRange overwrites them with the faded values.
        SetPalette(0, 256, base);
        PrepareFadeToTarget();
        ApplyFadeRange(0, 255, f.step);
        // The first, a middle and the last register, so a range that stops short of 255 is
        // noticed.
        for (int i : {0, 77, 255}) {
            EXPECT_EQ(OutPal[3 * i], f.result)
                << int(f.base) << "->" << int(f.target) << " s " << f.step;
            EXPECT_EQ(Dac(i, 0), f.result)
                << int(f.base) << "->" << int(f.target) << " s " << f.step;
            EXPECT_EQ(Dac(i, 1), f.result);
            EXPECT_EQ(Dac(i, 2), f.base);
        }
    }
}

TEST_F(FaderTest, FlashFromWhiteSettlesIntoTheColours) {
    GetPalette(0, 256, OutPal);
    std::uint8_t colours[768];
    std::memcpy(colours, OutPal, 768);
    SetAllWhite();
    PrepareFadeToTarget();
    // Step 0 shows the start of the fade, which is white only if the preparation took its base
    // from the DAC after SetAllWhite.
    ApplyFadeRange(0, 255, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Dac(i, 1), 63) << i;
    ApplyFadeRange(0, 255, 64);
    // The DAC registers are compared as one block of 768 bytes, which relies on them lying in
    // memory as 256 packed triples, like OutPal.
    EXPECT_EQ(0, std::memcmp(machine::State().pc.dac.reg, colours, 768));
    EXPECT_EQ(0, std::memcmp(OutPal, colours, 768));
    // After a completed fade OutPal is the target again: preparing anew fades to it once more.
    SetAllWhite();
    PrepareFadeToTarget();
    ApplyFadeRange(0, 255, 64);
    EXPECT_EQ(0, std::memcmp(machine::State().pc.dac.reg, colours, 768));
}

TEST_F(FaderTest, PartialRangesWriteTheRestFromOutPalUnchanged) {
    // Base: register i = i & 63; target 63 - (i & 63).
    PrepareFadeToTarget();
    ApplyFadeRange(128, 255, 32);
    for (int i = 0; i < 256; ++i) {
        const int base = i & 63, target = 63 - base;
        // Below 128 the fade does not reach, so the DAC gets the target that OutPal already held.
        // Register 128 has base 0 and target 63: 0 + 2016 / 64 = 31. Register 190 has base 62 and
        // target 1: 62 + Trunc(-1952 / 64) = 62 - 30 = 32.
        const int expected = i < 128 ? target : base + (32 * (target - base)) / 64;
        ASSERT_EQ(Dac(i, 0), expected) << i;
        ASSERT_EQ(OutPal[3 * i], expected) << i;
    }
    // First > Last: no register changes, the DAC still gets all of OutPal.
    std::uint8_t out[768];
    std::memcpy(out, OutPal, 768);
    Trace trace;
    ApplyFadeRangeNoWait(10, 5, 64);
    EXPECT_EQ(0, std::memcmp(OutPal, out, 768));
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"dacwrite 0 256"});
    // A one-register range.
    ApplyFadeRangeNoWait(7, 7, 64);
    EXPECT_EQ(Dac(7, 0), 56);
    // Byte 18 is the red of register 6 (3 * 6), the neighbour just below the range, which must
    // keep its value.
    EXPECT_EQ(Dac(6, 0), out[18]);
}

TEST_F(FaderTest, WaitingVariantWritesRightAfterTheRetraceTheOthersAtOnce) {
    PrepareFadeToTarget();
    struct Case {
        const char* what;
        void (*apply)();
        bool waits;
    } cases[] = {
        {"ApplyFadeRange", [] { ApplyFadeRange(0, 255, 5); }, true},
        {"ApplyFadeRangeNoWait", [] { ApplyFadeRangeNoWait(0, 255, 5); }, false},
        {"ApplyFadeAll", [] { ApplyFadeAll(5); }, false},
        {"SetAllWhite", [] { SetAllWhite(); }, false},
    };
    // Each case gets its own Trace, opened after the preparation, so the lines are those of the
    // one call. The clock is read right before the call: a variant that does not wait must leave
    // virtual time where it was.
    for (const Case& c : cases) {
        Trace trace;
        const std::int64_t before = machine::Now();
        c.apply();
        const auto lines = trace.Lines();
        if (c.waits) {
            ASSERT_EQ(lines.size(), 2u) << c.what;
            // rfind with position 0 tests for a prefix; the number of the retrace is left open.
            EXPECT_EQ(lines[0].rfind("retrace ", 0), 0u) << c.what;
            EXPECT_EQ(lines[1], "dacwrite 0 256") << c.what;
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"dacwrite 0 256"}) << c.what;
            EXPECT_EQ(machine::Now(), before) << c.what;
        }
    }
}

TEST_F(FaderTest, FadeToColourLeavesOutPalUntilApplied) {
    std::uint8_t out[768];
    std::memcpy(out, OutPal, 768);
    PrepareFadeToColour(63, 63, 63);
    EXPECT_EQ(0, std::memcmp(OutPal, out, 768));
    // The preparation takes the DAC's present colours as the base of the fade.
    EXPECT_EQ(0, std::memcmp(BasePal, machine::State().pc.dac.reg, 768));
    ApplyFadeAll(64);
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(Dac(i, k), 63) << i;
    }
    PrepareFadeToColour(0, 32, 63);  // from white
    ApplyFadeAll(16);
    EXPECT_EQ(Dac(9, 0), 63 - 15);  // 63 + Trunc(16 * -63 / 64) = 63 - 15
    EXPECT_EQ(Dac(9, 1), 63 - 7);   // 63 + Trunc(16 * -31 / 64) = 63 - 7
    EXPECT_EQ(Dac(9, 2), 63);
}

}  // namespace
}  // namespace partlib_test
