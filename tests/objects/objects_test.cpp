// The 3D object parts: their palette, the trail decay, and whole runs of both scene lists in
// virtual time, read back from the machine's trace.
#include "parts/objects/objects.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "tests/engine3d/p3d_fixture.h"
#include "tests/support/trace.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::vector<Rgb> Dac() {
    std::uint8_t pal[768];
    partlib::GetPalette(0, 256, pal);
    std::vector<Rgb> out;
    for (int i = 0; i < 256; ++i) out.push_back({pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]});
    return out;
}

TEST(ObjectPalette, RampWithItsBrightTop) {
    machine::CreateLocal();
    partlib::InitLibrary();
    objects::SetObjectPalette();
    const auto dac = Dac();
    struct Entry {
        int index;
        Rgb colour;
    };
    for (Entry e : {Entry{0, {0, 0, 0}}, Entry{4, {1, 0, 0}}, Entry{6, {1, 1, 0}},
                    Entry{128, {32, 21, 0}}, Entry{239, {59, 39, 0}}, Entry{240, {58, 40, 0}},
                    Entry{241, {58, 40, 2}}, Entry{243, {59, 41, 6}}, Entry{255, {63, 47, 30}}}) {
        EXPECT_EQ(dac[e.index], e.colour) << "entry " << e.index;
    }
}

TEST(DecayFrameBuffer, DimsBy20DownToBlack) {
    std::vector<std::uint8_t> buf(64000, 21);
    const std::pair<int, int> cases[] = {{0, 0}, {19, 0}, {20, 0}, {21, 1}, {100, 80}, {255, 235}};
    for (std::size_t i = 0; i < std::size(cases); ++i) buf[i * 7919] = cases[i].first;
    objects::DecayFrameBuffer(buf.data());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(buf[i * 7919], cases[i].second) << cases[i].first;
    }
    EXPECT_EQ(buf[63999], 1);  // the whole buffer
}

// Consecutive retrace waits (R) and pacing calls (P) of a run, as runs of equal events.
using Runs = std::vector<std::pair<char, int>>;

struct ShowRun {
    Runs runs;
    int modeSets = 0;
};

ShowRun PlayAndTrace(void (*play)(), const std::string& traceName) {
    machine::CreateLocal(machine::Pace::Retrace);
    partlib::InitLibrary();
    const int fd = ::open(traceName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    machine::State().traceFd = fd;
    play();
    machine::State().traceFd = -1;
    ::close(fd);

    ShowRun result;
    for (const testsupport::TraceLine& t : testsupport::ReadTrace(traceName)) {
        if (t.event == "mode") ++result.modeSets;
        const char kind = t.event == "retrace" ? 'R' : t.event == "pace" ? 'P' : 0;
        if (kind == 0) continue;
        if (result.runs.empty() || result.runs.back().first != kind)
            result.runs.push_back({kind, 0});
        ++result.runs.back().second;
    }
    return result;
}

// A small object that stays on the screen at every angle.
fixture::Bytes SmallObject() {
    return fixture::P3dBytes({{{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 50}, {-40, -40, 10}},
                              {{0, 1, 2}, {0, 3, 1}, {4, 2, 3}},
                              {}});
}

void ExpectEndState(std::uint16_t angleAfter) {
    EXPECT_EQ(machine::VideoMode(), 0x13);
    for (const Rgb& c : Dac()) ASSERT_EQ(c, (Rgb{0, 0, 0}));  // faded to black
    EXPECT_EQ(machine::State().heapUsed, 0u);                 // the frame buffer is released
    EXPECT_EQ(objects::ObjectAngle, angleAfter);
}

// 3DENG5: 33 fade-in frames, 50 unpaced, FadeOut's 201 frames, 33 fade-in frames, 60 unpaced,
// FadeOut: 176 frames, the last one at 4 * 175 mod 360 = 340 degrees (344 after it).
TEST(ObjectParts, DonutShowPlaysItsScenes) {
    fixture::ScopedDirectory dir("objects-donut");
    for (bool withObject : {true, false}) {
        SCOPED_TRACE(withObject ? "with donut.p3d" : "without donut.p3d");
        fixture::WriteContainer(
            dir.path() / "ZORVEN.EXE",
            {{withObject ? "DONUT.P3D" : "OTHER.P3D", SmallObject()}, {"PLAYLIST", {0}}});
        const ShowRun run = PlayAndTrace(objects::PlayDonutShow, (dir.path() / "trace").string());
        EXPECT_EQ(run.runs, (Runs{{'R', 33}, {'P', 50}, {'R', 201 + 33}, {'P', 60}, {'R', 201}}));
        EXPECT_EQ(run.modeSets, 1);
        EXPECT_EQ(objects::Object.faceCount, withObject ? 3 : 0);
        ExpectEndState(344);
        // The second fade-in reached the same ramp as the first: OutPal still holds it.
        machine::CreateLocal();
        objects::SetObjectPalette();
        std::uint8_t ramp[768];
        partlib::GetPalette(0, 256, ramp);
        EXPECT_TRUE(std::equal(ramp, ramp + 768, partlib::OutPal));
    }
}

// SMARTY3D: 33 fade-in frames and 37 unpaced ones (steps 66..138 change nothing), the flash
// and 33 fade-in frames, 100 unpaced, 65 frames fading to black: 268 frames, the last one at
// 4 * 267 mod 360 = 348 degrees (352 after it).
TEST(ObjectParts, SmartyShowPlaysItsScenes) {
    fixture::ScopedDirectory dir("objects-smarty");
    fixture::WriteContainer(dir.path() / "ZORVEN.EXE",
                            {{"SMARTY.P3D", SmallObject()}, {"PLAYLIST", {0}}});
    const ShowRun run = PlayAndTrace(objects::PlaySmartyShow, (dir.path() / "trace").string());
    EXPECT_EQ(run.runs, (Runs{{'R', 33}, {'P', 37}, {'R', 33}, {'P', 100}, {'R', 65}}));
    EXPECT_EQ(run.modeSets, 1);
    EXPECT_EQ(objects::Object.faceCount, 3);
    ExpectEndState(352);
}

}  // namespace
