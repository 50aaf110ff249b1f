// Whole headless runs of the landscape part in the container: the scenes by their waits,
// delays and palette writes, the stretch's register writes, and sampled frames of every scene,
// pixels and palette, against the part's rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine3d/gouraud.h"
#include "tests/engine3d/reference_engine.h"
#include "tests/support/frame_rules.h"
#include "tests/support/part_run.h"

namespace {

using showrun::Runs;
using showrun::RunsBuilder;

constexpr const char* kPart = "LANDSCP.EXE";

class LandscapeRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run_ = new showrun::RunResult(showrun::RunPart(kPart, {}));
        events_ = new std::vector<showrun::TraceLine>(showrun::PartEvents(*run_, kPart, exitCode_));
    }
    static void TearDownTestSuite() {
        delete events_;
        delete run_;
    }

    static showrun::RunResult* run_;
    static std::vector<showrun::TraceLine>* events_;
    static int exitCode_;
};

showrun::RunResult* LandscapeRun::run_ = nullptr;
std::vector<showrun::TraceLine>* LandscapeRun::events_ = nullptr;
int LandscapeRun::exitCode_ = -1;

TEST_F(LandscapeRun, PlaysEveryScene) {
    ASSERT_FALSE(events_->empty()) << "no run of LANDSCP.EXE in the trace:\n" << run_->out;
    EXPECT_EQ(run_->exitStatus, 0);
    EXPECT_EQ(exitCode_, 0);

    RunsBuilder b;
    b.Add("M13h");
    b.Add("R").Add("W0:256");                             // the ship picture with its palette...
    b.Add("W0:256");                                      // ...made black
    b.Repeat({{"R", 1}, {"W0:256", 1}, {"D50", 1}}, 65);  // fade in, steps 0..64
    b.Add("D3000");                                       // hold
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 201);             // fade out
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 3);               // sky, height map, colour map
    b.Add("P", 285);                                      // the flight: 284 records and the start
    b.Repeat({{"R", 1}, {"D10", 1}}, 30);                 // the stretch
    const Runs want = b.Build();
    const Runs got = showrun::TokenRuns(*events_);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
}

TEST_F(LandscapeRun, StretchWritesOneToThirtyAfterTheFlightAndKeepsThirty) {
    std::vector<std::string> writes;
    std::int64_t lastPace = -1, firstWrite = -1;
    for (const auto& e : *events_) {
        if (e.event == "pace") lastPace = e.retrace;
        if (e.event == "crtc9") {
            if (firstWrite < 0) firstWrite = e.retrace;
            writes.push_back(e.args);
        }
    }
    std::vector<std::string> want;
    for (int k = 1; k <= 30; ++k) want.push_back(std::to_string(k));
    EXPECT_EQ(writes, want);
    EXPECT_GT(firstWrite, lastPace);
    // Nothing else touches the register afterwards: the part leaves 30 behind.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), "30");
    EXPECT_EQ(events_->back().event, "exit");
}

// --- Every scene's frames against the rules ---------------------------------------------------

// The terrain of the rules: 30 x 20 ground points projected once, the triangles of the quads
// whose three points are valid, and per frame the corners lifted by the height map under the
// camera offset, coloured from the colour map, drawn last-listed first over the sky.
struct GroundPoint {
    int sx, sy, i, j, lift;
    bool valid;
};
struct Terrain {
    std::vector<GroundPoint> points;
    std::vector<std::array<int, 3>> triangles;
};

Terrain BuildTerrain() {
    Terrain t;
    int z = -250;
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 30; ++i) {
            const int x = 10 * i - 150, y = -30, depth = z == 0 ? 1 : z;
            const int sx = x * 128 / depth + 160, sy = y * 128 / depth + 100;
            t.points.push_back({sx, sy, i, j, (250 - std::abs(z)) >> 1, sy >= 0 && sy < 600});
        }
        z = static_cast<int>(std::trunc(-12.5 * j));
    }
    const auto valid = [&](int p) { return t.points[p].valid; };
    for (int j = 0; j < 19; ++j) {
        for (int i = 0; i < 29; ++i) {
            const int p = 30 * j + i;
            if (valid(p) && valid(p + 1) && valid(p + 31))
                t.triangles.push_back({p, p + 1, p + 31});
            if (valid(p) && valid(p + 30) && valid(p + 31))
                t.triangles.push_back({p, p + 30, p + 31});
        }
    }
    return t;
}

struct Maps {
    framerules::Picture sky, height, colour;
};

framerules::Bytes FlightFrame(const Terrain& t, const Maps& m, int camX, int camY) {
    framerules::Bytes frame = m.sky.pixels;
    for (auto k = t.triangles.rbegin(); k != t.triangles.rend(); ++k) {
        engine3d::GouraudCorner corner[3];
        for (int n = 0; n < 3; ++n) {
            const GroundPoint& p = t.points[(*k)[n]];
            const int at = (p.j + camY) * 320 + p.i + camX;  // GetPixel's address
            EXPECT_TRUE(at >= 0 && at < 64000) << "camera " << camX << "," << camY;
            const int h = m.height.pixels.at(at);
            corner[n] = {static_cast<std::int16_t>(p.sx),
                         static_cast<std::int16_t>(p.sy - ((p.lift * h) >> 8)),
                         static_cast<std::int16_t>(m.colour.pixels.at(at))};
        }
        reference::Triangle(frame.data(), corner[0], corner[1], corner[2], reference::Pixel::Write);
    }
    return frame;
}

TEST(LandscapeRules, TerrainOfTheRules) {
    const Terrain t = BuildTerrain();
    ASSERT_EQ(t.triangles.size(), 986u);
    EXPECT_EQ(t.triangles[0], (std::array<int, 3>{60, 61, 91}));
    EXPECT_EQ(t.triangles[1], (std::array<int, 3>{60, 90, 91}));
    // A few rows of the rules' table: sy, sx of columns 0 and 29, lift.
    struct Row {
        int j, sy, sx0, sx29, lift;
    };
    for (Row r : {Row{0, 115, 236, 89, 0}, Row{2, 420, 1760, -1333, 119}, Row{10, 134, 331, 0, 69},
                  Row{19, 117, 245, 81, 12}}) {
        EXPECT_EQ(t.points[30 * r.j].sy, r.sy) << r.j;
        EXPECT_EQ(t.points[30 * r.j].sx, r.sx0) << r.j;
        EXPECT_EQ(t.points[30 * r.j + 29].sx, r.sx29) << r.j;
        EXPECT_EQ(t.points[30 * r.j].lift, r.lift) << r.j;
    }
}

// Retraces from the part's start, by the sequence and the clock (a retrace every 1/70 s, a
// 50 ms delay three and a half of them, 3,000 ms 210, 10 ms 0.7). The ship's load waits at 1;
// fade step s is written after the wait at 2 + 4s and shows at 3 + 4s ... 6 + 4s; step 64,
// written at 258, is held to 471 (50 ms, then 3 s). The fade to black waits at 472 + k and
// writes step 200 - k, shown from 473 + k; the screen is cleared after step 0 (672). The three
// map loads wait at 673, 674 and 675, each then putting its palette into the DAC. Flight frame
// f (0 at (0, 0), f at record f) shows at 676 + f; the stretch waits at 961 + k - 1 and writes
// k; the part ends at 990, the last write shows at 991.
enum class Px { Ship, Cleared, Flight };
enum class Pal { Black, FadeIn, FadeOut, Sky, HeightMap, ColourMap };
struct Sample {
    int retrace;
    Px px;
    int flight;  // the flight frame
    Pal pal;
    int step;
    int crtc9;
    const char* what;
};
constexpr int k41h = framerules::kModeDefaultMaxScanLine;
const Sample kSamples[] = {
    {2, Px::Ship, 0, Pal::Black, 0, k41h, "the ship under the black palette"},
    {3, Px::Ship, 0, Pal::FadeIn, 0, k41h, "fade in, step 0"},
    {6, Px::Ship, 0, Pal::FadeIn, 0, k41h, "fade in, step 0, last frame"},
    {7, Px::Ship, 0, Pal::FadeIn, 1, k41h, "fade in, step 1"},
    {131, Px::Ship, 0, Pal::FadeIn, 32, k41h, "fade in, step 32"},
    {258, Px::Ship, 0, Pal::FadeIn, 63, k41h, "fade in, step 63"},
    {259, Px::Ship, 0, Pal::FadeIn, 64, k41h, "fade in, step 64: the ship's palette"},
    {471, Px::Ship, 0, Pal::FadeIn, 64, k41h, "held, last frame"},
    {473, Px::Ship, 0, Pal::FadeOut, 200, k41h, "fade to black, step 200"},
    {474, Px::Ship, 0, Pal::FadeOut, 199, k41h, "fade to black, step 199"},
    {573, Px::Ship, 0, Pal::FadeOut, 100, k41h, "fade to black, step 100"},
    {672, Px::Ship, 0, Pal::FadeOut, 1, k41h, "fade to black, step 1"},
    {673, Px::Cleared, 0, Pal::FadeOut, 0, k41h, "cleared, black"},
    {674, Px::Cleared, 0, Pal::Sky, 0, k41h, "cleared, the sky's palette"},
    {675, Px::Cleared, 0, Pal::HeightMap, 0, k41h, "cleared, the height map's palette"},
    {676, Px::Flight, 0, Pal::ColourMap, 0, k41h, "flight at (0, 0)"},
    {677, Px::Flight, 1, Pal::ColourMap, 0, k41h, "flight, first record"},
    {678, Px::Flight, 2, Pal::ColourMap, 0, k41h, "flight, second record"},
    {776, Px::Flight, 100, Pal::ColourMap, 0, k41h, "flight, record 100"},
    {900, Px::Flight, 224, Pal::ColourMap, 0, k41h, "flight, record 224"},
    {959, Px::Flight, 283, Pal::ColourMap, 0, k41h, "flight, record 283"},
    {960, Px::Flight, 284, Pal::ColourMap, 0, k41h, "flight, last record"},
    {961, Px::Flight, 284, Pal::ColourMap, 0, k41h, "stretch, first wait"},
    {962, Px::Flight, 284, Pal::ColourMap, 0, 1, "stretch, 2 scan lines a row"},
    {963, Px::Flight, 284, Pal::ColourMap, 0, 2, "stretch, 3 scan lines a row"},
    {976, Px::Flight, 284, Pal::ColourMap, 0, 15, "stretch, 16 scan lines a row"},
    {990, Px::Flight, 284, Pal::ColourMap, 0, 29, "stretch, the part's last retrace"},
    {991, Px::Flight, 284, Pal::ColourMap, 0, 30, "after the part: 31 scan lines a row"},
};

TEST(LandscapeRules, EveryScenesFramesAreTheRulesByteForByte) {
    std::vector<std::int64_t> offsets;
    for (const Sample& s : kSamples) offsets.push_back(s.retrace);
    const framerules::PartDump run = framerules::DumpPart(kPart, offsets);
    ASSERT_GE(run.start, 0) << run.out;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.exit, run.start + 990);

    const framerules::Picture ship = framerules::LoadPicture("test1701.pcx");
    const Maps maps{framerules::LoadPicture("sun.pcx"), framerules::LoadPicture("landscp2.pcx"),
                    framerules::LoadPicture("landscp.pcx")};
    const framerules::Bytes path = framerules::Entry("land.mov");
    ASSERT_EQ(path.size(), 284u * 4);
    const auto camera = [&](int f, int field) {
        if (f == 0) return 0;
        const std::size_t at = 4 * (f - 1) + 2 * field;
        return static_cast<int>(static_cast<std::int16_t>(path[at] | path[at + 1] << 8));
    };
    const Terrain terrain = BuildTerrain();
    const framerules::Bytes black = framerules::AllRegisters(0, 0, 0);
    std::map<int, framerules::Bytes> flight;

    for (const Sample& s : kSamples) {
        framerules::Expected want;
        want.program = s.retrace <= 990 ? kPart : "KELPRUN.EXE";  // then the launcher
        want.crtc9 = s.crtc9;
        switch (s.px) {
            case Px::Ship:
                want.pixels = ship.pixels;
                break;
            case Px::Cleared:
                want.pixels = framerules::Bytes(64000, 0);
                break;
            case Px::Flight:
                if (!flight.contains(s.flight)) {
                    flight[s.flight] =
                        FlightFrame(terrain, maps, camera(s.flight, 0), camera(s.flight, 1));
                }
                want.pixels = flight[s.flight];
                break;
        }
        switch (s.pal) {
            case Pal::Black:
                want.palette = black;
                break;
            case Pal::FadeIn:
                want.palette = framerules::FadeStep(black, ship.palette, s.step);
                break;
            case Pal::FadeOut:
                want.palette = framerules::FadeOutStep(ship.palette, s.step);
                break;
            case Pal::Sky:
                want.palette = maps.sky.palette;
                break;
            case Pal::HeightMap:
                want.palette = maps.height.palette;
                break;
            case Pal::ColourMap:
                want.palette = maps.colour.palette;
                break;
        }
        framerules::ExpectDump(run, s.retrace, want, s.what);
    }
}

}  // namespace
