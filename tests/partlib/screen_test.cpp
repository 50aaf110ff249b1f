// Frame copies and clears, pixels, the DAC routines, the fade to black, mode and display, the
// library's start-up.
#include "partlib/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "machine/host_side.h"
#include "machine/machine.h"
#include "tests/partlib/fixture.h"

namespace partlib_test {
namespace {

using namespace partlib;

// Runs the screen routines against the machine and checks their effect in its video memory, DAC
// registers, trace and virtual clock rather than on a real display. The fade tests hook the
// machine's frame sink, so each retrace passed appends a copy of the DAC to gFrames, and the steps
// are then compared one by one. Timing is checked through retrace numbers and virtual time, which
// makes the expected values exact.
constexpr std::size_t kFrame = 64000;

TEST_F(LibraryTest, FrameCopiesAndClearsMoveExactly64000Bytes) {
    std::uint8_t* video = machine::VideoMemory();
    struct Case {
        const char* what;
        std::function<void(std::uint8_t* a, std::uint8_t* b)> run;
        // Expected bytes of a, b and video memory after the call (0xA1/0xB2/0xC3 filled
        // before); whole 64 KiB regions, so the bytes behind each frame are checked too.
        std::uint8_t a, b, video;
        bool touchesVideo;
    } cases[] = {
        {"ClearBuffer", [](auto* a, auto*) { ClearBuffer(a); }, 0x00, 0xB2, 0xC3, false},
        {"CopyBuffer", [](auto* a, auto* b) { CopyBuffer(a, b); }, 0xA1, 0xA1, 0xC3, false},
        {"CopyToScreen", [](auto* a, auto*) { CopyToScreen(a); }, 0xA1, 0xB2, 0xA1, true},
        {"CopyFromScreen", [](auto* a, auto*) { CopyFromScreen(a); }, 0xC3, 0xB2, 0xC3, true},
        {"ClearScreen", [](auto*, auto*) { ClearScreen(); }, 0xA1, 0xB2, 0x00, true},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh fills, since the one before may have changed video memory.
        // The three different values also tell which source was copied: after CopyFromScreen, a
        // must hold C3h while b keeps B2h.
        std::vector<std::uint8_t> a(65536, 0xA1), b(65536, 0xB2);
        std::memset(video, 0xC3, machine::kVideoMemorySize);
        c.run(a.data(), b.data());
        for (std::size_t i = 0; i < 65536; ++i) {
            const bool inFrame = i < kFrame;
            ASSERT_EQ(a[i], inFrame ? c.a : 0xA1) << c.what << " a " << i;
            ASSERT_EQ(b[i], inFrame ? c.b : 0xB2) << c.what << " b " << i;
            ASSERT_EQ(video[i], inFrame ? c.video : 0xC3) << c.what << " video " << i;
        }
    }
}

TEST_F(LibraryTest, PixelsAlwaysUseStride320) {
    // A routine that followed RowWidth would put (5, 2) at 2 * 256 + 5 = 517 instead of 645.
    RowWidth = 256;
    std::vector<std::uint8_t> buf(65536, 0);
    PutPixel(5, 2, 77, buf.data());
    // The last pixel of the frame: 199 * 320 + 319 = 63999.
    PutPixel(319, 199, 78, buf.data());
    EXPECT_EQ(buf[2 * 320 + 5], 77);
    EXPECT_EQ(buf[63999], 78);
    // Exactly two bytes may differ from zero, so a stray write anywhere in the 64 KiB fails here.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 65536 - 2);
    EXPECT_EQ(GetPixel(5, 2, buf.data()), 77);
    EXPECT_EQ(GetPixel(319, 199, buf.data()), 78);
}

TEST_F(LibraryTest, PaletteBlocksAndSingleRegisters) {
    SetMode13();
    std::uint8_t before[768];
    GetPalette(0, 256, before);
    std::uint8_t pal[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    SetPalette(10, 3, pal);
    SetColor(200, 63, 0, 31);

    std::uint8_t after[768];
    GetPalette(0, 256, after);
    std::uint8_t expected[768];
    std::memcpy(expected, before, 768);
    // A register is three bytes, so the block for registers 10 to 12 starts at byte 30, and
    // register 200 below starts at byte 600.
    std::memcpy(expected + 30, pal, 9);
    expected[600] = 63, expected[601] = 0, expected[602] = 31;
    EXPECT_EQ(0, std::memcmp(after, expected, 768));
    std::uint8_t part[9];
    GetPalette(10, 3, part);
    EXPECT_EQ(0, std::memcmp(part, pal, 9));

    // Reading all registers back and writing them again changes nothing.
    SetPalette(0, 256, after);
    EXPECT_EQ(0, std::memcmp(machine::State().pc.dac.reg, expected, 768));

    const std::int64_t now = machine::Now();
    BlackPalette();
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(machine::State().pc.dac.reg[i][k], 0) << i;
    }
    EXPECT_EQ(machine::Now(), now);  // no retrace wait
}

std::vector<std::array<std::uint8_t, 768>> gFrames;  // the DAC at each retrace passed

// Runs while a retrace is being passed, before the fade writes its next step, so an entry holds
// what the DAC contained up to that moment.
void CaptureDac(std::int64_t) {
    gFrames.emplace_back();
    std::memcpy(gFrames.back().data(), machine::State().pc.dac.reg, 768);
}

class FadeOutTest : public LibraryTest {
  protected:
    // The base fixture goes first, then the changes to the machine's state. gFrames is global and
    // would otherwise still hold the frames of the previous test.
    void SetUp() override {
        LibraryTest::SetUp();
        gFrames.clear();
        machine::State().captureFrames = 1;
        machine::State().pc.nextRetrace =
            1;  // retrace 0 has gone by: the frames start with the first wait
        machine::SetLocalFrameSink(CaptureDac);
    }
    void TearDown() override {
        // The sink is removed before the base fixture is torn down, so that no later retrace can
        // add to gFrames.
        machine::SetLocalFrameSink(nullptr);
        LibraryTest::TearDown();
    }
    // The frame shown at retrace n (1 = the first wait) holds fade step s = 202 - n.
    static const std::array<std::uint8_t, 768>& Step(int s) { return gFrames.at(201 - s); }
};

TEST_F(FadeOutTest, Takes201FramesAndRoundsHalvesToEven) {
    std::uint8_t pal[768] = {};
    // Registers 0 to 2 get values whose scaled results fall on or near a half; the other registers
    // stay black.
    const std::uint8_t regs[3][3] = {{1, 3, 5}, {7, 63, 0}, {63, 63, 63}};
    std::memcpy(pal, regs, sizeof regs);
    SetPalette(0, 256, pal);

    FadeOut();
    ASSERT_EQ(gFrames.size(), 201u);
    EXPECT_EQ(machine::RetraceIndexAt(machine::Now()), 201);
    EXPECT_EQ(0, std::memcmp(gFrames[0].data(), pal, 768));  // before the first step
    EXPECT_EQ(0, std::memcmp(Step(200).data(), pal, 768));   // the first step: unchanged
    // Steps 100 and 101 together pin the rounding down: 5 * 100 / 200 = 2.5 goes to the even 2,
    // while 5 * 101 / 200 = 2.525 goes up to 3. Plain rounding up of halves would fail the first,
    // truncation the second.
    struct Case {
        int s, reg;
        std::uint8_t r, g, b;
    } cases[] = {
        // c * s / 200: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4, 31.5 -> 32
        {100, 0, 0, 2, 2},    {100, 1, 4, 32, 0},
        {100, 2, 32, 32, 32}, {101, 0, 1, 2, 3},  // 0.505, 1.515, 2.525
        {3, 2, 1, 1, 1},                          // 0.945
        {1, 2, 0, 0, 0},                          // 0.315
        {199, 0, 1, 3, 5},                        // 0.995, 2.985, 4.975
    };
    for (const Case& c : cases) {
        const auto& f = Step(c.s);
        EXPECT_EQ(f[3 * c.reg], c.r) << "s " << c.s << " reg " << c.reg;
        EXPECT_EQ(f[3 * c.reg + 1], c.g) << "s " << c.s << " reg " << c.reg;
        EXPECT_EQ(f[3 * c.reg + 2], c.b) << "s " << c.s << " reg " << c.reg;
    }
    // Step 0 is written after the last captured retrace, so no entry of gFrames holds it, and the
    // final black has to be read from the registers.
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(machine::State().pc.dac.reg[i][k], 0) << i;
    }
}

TEST_F(FadeOutTest, BlackPaletteStillTakes201FramesOfRetraceThenDacWrite) {
    // Blackened before the trace begins, so this write is not among the lines counted below.
    BlackPalette();
    Trace trace;
    FadeOut();
    EXPECT_EQ(gFrames.size(), 201u);
    const auto lines = trace.Lines();
    // One read of the palette, then a retrace and a write for each of the 201 frames: 403 lines.
    // Wait n sits at indices 2n - 1 and 2n, the last pair at 401 and 402.
    ASSERT_EQ(lines.size(), 1u + 2 * 201);
    EXPECT_EQ(lines[0], "dacread 0 256");
    for (int n = 1; n <= 201; ++n) {
        EXPECT_EQ(lines[2 * n - 1], "retrace " + std::to_string(n));
        EXPECT_EQ(lines[2 * n], "dacwrite 0 256");
    }
}

TEST_F(LibraryTest, WaitRetraceDuringARetraceWaitsForTheNextOne) {
    machine::State().pc.virtualNanos = machine::RetraceStart(5) + 1000;  // inside retrace 5
    WaitRetrace();
    EXPECT_EQ(machine::Now(), machine::RetraceStart(6));
    WaitRetrace();
    // The second call starts exactly at the beginning of retrace 6 and must still move on a full
    // period, so consecutive waits cannot collapse into one.
    EXPECT_EQ(machine::Now(), machine::RetraceStart(7));
}

TEST_F(LibraryTest, ModeAndDisplay) {
    // A nonzero fill makes the clearing done by the mode change visible.
    std::memset(machine::VideoMemory(), 9, machine::kVideoMemorySize);
    SetMode13();
    EXPECT_EQ(machine::VideoMode(), 0x13);
    EXPECT_EQ(machine::VideoMemory()[0], 0);
    // Written after the mode change, so that a ScreenOff which cleared memory would be noticed.
    machine::VideoMemory()[0] = 5;
    ScreenOff();
    EXPECT_EQ(machine::State().pc.displayEnabled, 0);
    EXPECT_EQ(machine::VideoMemory()[0], 5);  // memory kept
    ScreenOn();
    EXPECT_EQ(machine::State().pc.displayEnabled, 1);
}

TEST_F(LibraryTest, InitLibrarySetsTheInitialValuesAndKeepsTheMachine) {
    // The address is kept to show that InitLibrary goes on using the same state object instead of
    // replacing it.
    machine::SharedState* machineBefore = &machine::State();
    // All four start away from the values expected below, so a variable that InitLibrary left
    // alone would fail its check.
    QuietLoad = 0, SkipPalette = 1, FadeSteps = 3, RowWidth = 64;
    InitLibrary();
    EXPECT_EQ(QuietLoad, 1);
    EXPECT_EQ(SkipPalette, 0);
    // With 200 steps the fade writes factors 200 down to 0, which gives the 201 frames expected in
    // the fade tests.
    EXPECT_EQ(FadeSteps, 200);
    EXPECT_EQ(RowWidth, 320);
    EXPECT_EQ(&machine::State(), machineBefore);
}

}  // namespace
}  // namespace partlib_test
