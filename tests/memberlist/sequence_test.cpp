// The member list's whole sequence in-process, over a container of small made-up entries whose
// frame counts are worked out by hand from the morph and scroll rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/memberlist/logo_mesh.h"
#include "parts/memberlist/member_sequence.h"
#include "tests/engine3d/p3d_fixture.h"
#include "tests/memberlist/pictures.h"
#include "tests/support/trace.h"

namespace memberlist {
namespace {

// Key frames: the rest grid with every point moved by (dx, dy).
fixture::Bytes KeyFrames(const std::vector<std::pair<int, int>>& shifts) {
    fixture::Bytes bytes;
    for (const auto& [dx, dy] : shifts) {
        for (const MeshPoint& p : RestGrid()) {
            fixture::Put16(bytes, p.x + dx);
            fixture::Put16(bytes, p.y + dy);
        }
    }
    return bytes;
}

// The runs of retrace waits (R), pacing calls (P) and whole-palette writes (W) in the trace.
std::vector<std::pair<char, int>> Runs(const std::string& traceName) {
    std::vector<std::pair<char, int>> runs;
    for (const testsupport::TraceLine& t : testsupport::ReadTrace(traceName)) {
        char kind = 0;
        if (t.event == "retrace") kind = 'R';
        if (t.event == "pace") kind = 'P';
        if (t.event == "dacwrite" && t.args == "0 256") kind = 'W';
        if (kind == 0) continue;
        if (runs.empty() || runs.back().first != kind) runs.push_back({kind, 0});
        ++runs.back().second;
    }
    return runs;
}

// Per member, key frames as shifts of the rest grid, and the frames the rule gives: a key frame
// takes (largest distance div 2) + 1 frames, the last of them also the first of the 50 scroll
// frames.
//   0: the rest grid itself, where the mesh starts: 1 + 49 = 50
//   1: four rows down, twice (a repeated key frame is reached at once): 3 + 1 + 49 = 53
//   2: three columns right and back up: 3 frames (x comes to rest at 2, one short), + 49 = 52
//   3: the rest grid, from x + 2: 2 + 49 = 51; its second frame loads the second logo picture
//   4: the rest grid three times: 3 + 49 = 52
//   5: ten rows down: 6 + 49 = 55
//   6: back up: 6 + 49 = 55, 368 frames in all.
TEST(MemberListSequence, FrameCountsFollowTheMorphAndScrollRules) {
    fixture::ScopedDirectory dir("memberlist-sequence");
    auto logo = [](int x, int y) { return (y % 50 < 46 && y < 150) ? 1 + (x + y) % 150 : 0; };
    auto tile = [](int x, int y) { return 1 + (x * 3 + y * 5) % 180; };
    fixture::WriteContainer(
        dir.path() / "ZORVEN.EXE",
        {{"NORMAL.FNT", fixture::Bytes(760)},  // no ink: the pages leave the band as it is
         {"LOGO04.PCX", memberlist_test::MakePcx(320, 200, logo)},
         {"LOGO05.PCX", memberlist_test::MakePcx(320, 200, logo)},
         {"PATTERN.PCX", memberlist_test::MakePcx(64, 64, tile)},
         {"TEST.001", KeyFrames({{0, 0}})},
         {"TEST.002", KeyFrames({{0, 4}, {0, 4}})},
         {"TEST.003", KeyFrames({{3, 0}})},
         {"TEST.004", KeyFrames({{0, 0}})},
         {"TEST.005", KeyFrames({{0, 0}, {0, 0}, {0, 0}})},
         {"TEST.006", KeyFrames({{0, 10}})},
         {"TEST.007", KeyFrames({{0, 0}})}});
    machine::CreateLocal(machine::Pace::Retrace);
    partlib::InitLibrary();
    const std::string traceName = (dir.path() / "trace").string();
    const int fd = ::open(traceName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    machine::State().traceFd = fd;
    PlayMemberList();
    machine::TraceEvent("end");  // writes out the last palette burst
    machine::State().traceFd = -1;
    ::close(fd);

    const int beforeSwitch = 50 + 53 + 52 + 1;
    const std::vector<std::pair<char, int>> want = {
        {'R', 1},
        {'W', 1},
        {'R', 1},
        {'W', 1},  // the first logos and the pattern
        {'P', beforeSwitch},
        {'R', 1},
        {'W', 1},  // the second logo picture
        {'P', 368 - beforeSwitch},
    };
    const auto got = Runs(traceName);
    ASSERT_GE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
    // FadeOut: 201 retraces, each followed by the whole palette.
    ASSERT_EQ(got.size(), want.size() + 2 * 201);
    for (std::size_t i = want.size(); i < got.size(); ++i) {
        EXPECT_EQ(got[i], (std::pair<char, int>{i % 2 == want.size() % 2 ? 'R' : 'W', 1})) << i;
    }

    // The end: buffers released, palette black, still mode 13h; the last frame shows the mesh
    // on the empty last band (rows 0..70 black) over the bare pattern band.
    EXPECT_EQ(machine::State().heapUsed, 0u);
    EXPECT_EQ(machine::VideoMode(), 0x13);
    std::uint8_t dac[768];
    partlib::GetPalette(0, 256, dac);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], 0) << "palette byte " << i;
    const std::uint8_t* screen = machine::VideoMemory();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int want = y >= 71 && y <= 198 ? tile(x % 64, (y - 71) % 64) : 0;
            ASSERT_EQ(screen[y * 320 + x], want) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace memberlist
