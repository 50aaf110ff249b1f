// Whole headless runs of the tunnel part in the container: the scenes by their waits and
// palette writes (with the shipped face and with a smaller one), the memory check, the black
// palette at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/engine3d/p3d_fixture.h"
#include "tests/objects/p3d_entry.h"
#include "tests/support/dump_reader.h"
#include "tests/support/entries.h"
#include "tests/support/part_run.h"
#include "tests/support/rule_machine.h"
#include "tests/support/show_run.h"

namespace {

using showrun::Runs;
using showrun::RunsBuilder;

const Runs kFadeFrame = {{"W0:256", 1}, {"P", 1}};  // a palette step, then the frame's pacing

// The waits and palette writes of a whole run with a face of `faces` faces. The face builds up
// by 10 faces a frame until the cut reaches 0 and is then held whole for 99 more frames; it
// dissolves by 10 a frame from 1 until the cut passes all faces, the plasma's 65 palette steps
// in the first frames; it builds up again by 20 a frame and is held for 49 more.
Runs ExpectedRuns(int faces) {
    const int buildUp = (faces + 9) / 10 + 99;
    const int dissolve = (faces - 1 + 9) / 10;
    const int plasmaBuildUp = (faces + 19) / 20 + 49;
    RunsBuilder b;
    b.Add("M13h");
    b.Repeat({{"R", 1}, {"W0:256", 1}}, 3);     // the two maps and the texture, each with palette
    b.Add("W0:1");                              // colour 0 black
    b.Add("P", 252);                            // the tunnel
    b.Repeat(kFadeFrame, 9);                    // into white
    b.Add("W0:256", 65);                        // the picture out of white, no drawing between
    b.Add("W0:256");                            // the picture moved to the upper half
    b.Add("P", buildUp);                        // the face builds up over the picture
    b.Repeat({{"W0:256", 1}, {"D20", 1}}, 66);  // the picture fades out around it
    b.Repeat(kFadeFrame, std::min(dissolve, 65));  // the face dissolves, the plasma fades in...
    b.Add("P", dissolve - 65);                     // ...and its last frames without palette steps
    b.Add("P", plasmaBuildUp);                     // the plasma face builds up
    b.Add("W0:128");                               // its colours take the plasma's ramp
    b.Repeat(kFadeFrame, 65);                      // and turn red
    b.Add("W0:256", 65);                           // to black
    return b.Build();
}

void ExpectRuns(const Runs& got, const Runs& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "run " << i;
}

TEST(TunnelRun, PlaysEveryScene) {
    // 258 KiB = 264,192 bytes: enough.
    const showrun::RunResult run = showrun::RunPart("TUNNEL6.EXE", {"--memory", "258"});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "TUNNEL6.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << "no run of TUNNEL6.EXE in the trace:\n" << run.out;
    EXPECT_EQ(exitCode, 0);
    ExpectRuns(showrun::TokenRuns(events), ExpectedRuns(806));
}

// The face's first 700 faces with the vertices they use, numbered anew: a face object of
// another size, whose scenes must end on its own count.
fixture::Bytes SmallerFace(const showrun::Bytes& shipped, int faces) {
    const auto object = fixture::P3dFromBytes(shipped, true);
    fixture::Mesh mesh;
    std::map<int, std::uint16_t> renumbered;
    const auto vertex = [&](int v) {
        const auto number = static_cast<std::uint16_t>(renumbered.size());
        const auto [it, added] = renumbered.emplace(v, number);
        if (added) {
            const engine3d::P3dVertex& p = object->vertices[v];
            mesh.vertices.push_back({p.x, p.y, p.z});
            mesh.texCoords.push_back({object->texCoords[v].u, object->texCoords[v].v});
        }
        return it->second;
    };
    for (int f = 1; f <= faces; ++f) {
        const engine3d::P3dFace& face = object->faces[f];
        const std::uint16_t a = vertex(face.a), b = vertex(face.b), c = vertex(face.c);
        mesh.faces.push_back({a, b, c});
    }
    return fixture::P3dBytes(mesh, 1);
}

TEST(TunnelRun, ScenesEndOnTheLoadedFacesCount) {
    const showrun::Bytes shipped = testsupport::ContainerEntry("CHRMFACE.P3D");
    ASSERT_FALSE(shipped.empty());
    // The built container again, its face object 700 faces strong.
    auto entries = testsupport::ContainerEntries();
    ASSERT_FALSE(entries.empty());
    for (auto& [name, bytes] : entries) {
        if (name == "CHRMFACE.P3D") bytes = SmallerFace(shipped, 700);
    }
    fixture::ScopedDirectory dir("tunnel-700-faces");
    fixture::WriteContainer(dir.path() / "ZORVEN.EXE", entries);
    std::filesystem::permissions(dir.path() / "ZORVEN.EXE", std::filesystem::perms::owner_all);
    const showrun::RunResult run = showrun::RunPart("TUNNEL6.EXE", {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "TUNNEL6.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << "no run of TUNNEL6.EXE in the trace:\n" << run.out;
    EXPECT_EQ(exitCode, 0);
    // 169 frames of build-up, 70 of dissolve (5 after the plasma's fade), 84 in plasma.
    ExpectRuns(showrun::TokenRuns(events), ExpectedRuns(700));
}

TEST(TunnelRun, TooLittleMemoryEndsWithTheMessageBeforeTheModeIsSet) {
    // 257 KiB = 263,168 bytes: short of 264,000.
    const showrun::RunResult run = showrun::RunPart("TUNNEL6.EXE", {"--memory", "257"});
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, "TUNNEL6.EXE", exitCode);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(run.out.find("Not enough memory!\r\n"), std::string::npos) << run.out;
    for (const auto& e : events) {
        EXPECT_NE(e.event, "mode") << "the video mode was set";
        EXPECT_NE(e.event, "dacwrite") << "the palette was touched";
    }
}

// The last face frame is compared byte for byte with the rules by the sampled retraces; here,
// what the part leaves behind.
TEST(TunnelRun, EndsInMode13WithABlackPalette) {
    const showrun::RunResult first = showrun::RunPart("TUNNEL6.EXE", {});
    int exitCode = -1;
    const auto events = showrun::PartEvents(first, "TUNNEL6.EXE", exitCode);
    ASSERT_FALSE(events.empty());
    // Again, with the closing key a second after the part's end, dumping the first retrace
    // after the end, which shows what the part left.
    const std::int64_t end = events.back().nanos;
    const std::int64_t after = events.back().retrace + 1;
    const std::string dir = testsupport::TempDir("tunnel-end");
    char range[64];
    std::snprintf(range, sizeof range, "%lld:%lld", static_cast<long long>(after),
                  static_cast<long long>(after));
    char key[64];
    std::snprintf(key, sizeof key, "%.3f:Enter", end / 1e9 + 1.0);
    showrun::RunPart("TUNNEL6.EXE", {"--frames", dir, "--frame-range", range, "--keys", key});
    const std::string name = std::string("/").append(testsupport::DumpName(after));
    testsupport::Frame last;
    ASSERT_TRUE(testsupport::ReadFrame(dir + name, last)) << dir + name;
    EXPECT_EQ(last.mode, "13h");
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(last.palette[i], 0) << "palette byte " << i;
}

}  // namespace
