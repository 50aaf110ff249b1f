// A start point and a length: what is played from there is exactly what a whole run plays at
// the same retraces, whatever way the show is kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/dump_reader.h"
#include "tests/support/show_run.h"
#include "tests/support/trace.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ./ZORVEN.EXE ARGS in the build folder, headless unless the arguments capture.
testsupport::ShowResult Show(const std::vector<std::string>& args) {
    return testsupport::RunShow(args, SHOW_DIR);
}

fs::path Fresh(const std::string& name) {
    fs::path dir =
        fs::temp_directory_path() / ("zorven-timeline-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    return dir;
}

std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The retrace of the trace line that starts `entry` (the last retrace that had begun then).
std::int64_t StartRetrace(const fs::path& trace, const std::string& entry) {
    for (const testsupport::TraceLine& t : testsupport::ReadTrace(trace))
        if (t.event == "start" && t.args == entry) return t.retrace;
    return -1;
}

TEST(Timeline, FramesFromAStartPointAreTheWholeRunsFrames) {
    // Where FAHNE.EXE begins, from a whole run's trace: its first frame is the next retrace.
    const fs::path trace = Fresh("trace");
    ASSERT_EQ(Show({"--headless", "--trace", trace.string()}).exitCode, 0);
    const std::int64_t flag = StartRetrace(trace, "FAHNE.EXE") + 1;
    const std::int64_t members = StartRetrace(trace, "FILLENV1.EXE") + 1;
    fs::remove(trace);
    ASSERT_GT(flag, 1);
    ASSERT_GT(members, 1);

    struct Case {
        std::string start, duration;
        std::int64_t first, count;
        const char* what;
    };
    // 1:12.5 is retrace 72.5 x 70 = 5075; 0.1 s lasts 7 retraces.
    const std::vector<Case> cases = {
        {"r2000", "r5", 2000, 5, "inside the tunnel"},
        {"FAHNE.EXE", "r3", flag, 3, "a part's first retrace"},
        {std::string("r").append(std::to_string(members + 4)), "r4", members + 4, 4,
         "inside the member list's dissolve"},
        {"1:12.5", "0.1", 5075, 7, "minutes and seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path part = Fresh("part"), whole = Fresh("whole");
        testsupport::ShowResult r =
            Show({"--frames", part.string(), "--start", c.start, "--duration", c.duration});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> expected;
        for (std::int64_t n = c.first; n < c.first + c.count; ++n)
            expected.push_back(testsupport::DumpName(n));
        EXPECT_EQ(Files(part), expected);
        testsupport::ShowResult w =
            Show({"--frames", whole.string(), "--frame-range",
                  std::to_string(c.first) + ":" + std::to_string(c.first + c.count - 1)});
        ASSERT_EQ(w.exitCode, 0) << w.err;
        ASSERT_EQ(Files(whole), expected);
        for (const std::string& name : expected)
            EXPECT_EQ(ReadText(part / name), ReadText(whole / name)) << name;
        fs::remove_all(part);
        fs::remove_all(whole);
    }
}

TEST(Timeline, ScriptedKeysKeepTheirTimeOnTheShowsClock) {
    // A key at 112 s (retrace 7840) ends the flag part early, seen from the beginning or not:
    // the part sees it in its next frame and then fades out in 201 retraces.
    const fs::path a = Fresh("keys-a"), b = Fresh("keys-b");
    ASSERT_EQ(Show({"--headless", "--keys", "112:Space", "--trace", a.string()}).exitCode, 0);
    ASSERT_EQ(Show({"--headless", "--keys", "112:Space", "--start", "r7800", "--trace", b.string()})
                  .exitCode,
              0);
    auto exitOf = [](const fs::path& trace) -> std::int64_t {
        for (const testsupport::TraceLine& t : testsupport::ReadTrace(trace))
            if (t.program == "FAHNE.EXE" && t.event == "exit") return t.retrace;
        return -1;
    };
    const std::int64_t end = exitOf(a);
    ASSERT_GE(end, 0);
    EXPECT_GE(end, 7840 + 201);
    EXPECT_LE(end, 7840 + 201 + 3);
    EXPECT_EQ(exitOf(b), end);
    fs::remove(a);
    fs::remove(b);
}

TEST(Timeline, AStartPastTheEndOrNotInTheShowIsRefused) {
    testsupport::ShowResult late = Show({"--headless", "--start", "r999999"});
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_NE(late.err.find("past the end of the show"), std::string::npos) << late.err;
    testsupport::ShowResult missing = Show({"--headless", "--start", "NOPART.EXE"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no such part"), std::string::npos) << missing.err;
}

}  // namespace
