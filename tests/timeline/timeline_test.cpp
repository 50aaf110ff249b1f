// A start point and a length: what is played from there is exactly what a whole run plays at
// the same retraces, whatever way the show is kept.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
    int exitCode = -1;
    std::string err;
};

// ./ZORVEN.EXE ARGS in the build folder, headless unless the arguments capture.
Outcome Show(const std::string& args) {
    const fs::path err = fs::temp_directory_path() / ("zorven-timeline-err-" + std::to_string(getpid()));
    const std::string command = "cd '" SHOW_DIR "' && ./ZORVEN.EXE " + args + " >/dev/null 2>'" + err.string() + "'";
    int status = std::system(command.c_str());
    Outcome r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadText(err);
    fs::remove(err);
    return r;
}

fs::path Fresh(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("zorven-timeline-" + std::to_string(getpid()) + "-" + name);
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

std::string Frame(std::int64_t retrace) {
    char name[16];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(retrace));
    return name;
}

// The retrace of the trace line that starts `entry` (the last retrace that had begun then).
std::int64_t StartRetrace(const fs::path& trace, const std::string& entry) {
    std::istringstream in(ReadText(trace));
    for (std::string line; std::getline(in, line);)
        if (line.find("\tstart\t" + entry) != std::string::npos) return std::stoll(line.substr(0, line.find('\t')));
    return -1;
}

TEST(Timeline, FramesFromAStartPointAreTheWholeRunsFrames) {
    // Where FAHNE.EXE begins, from a whole run's trace: its first frame is the next retrace.
    const fs::path trace = Fresh("trace");
    ASSERT_EQ(Show("--headless --trace '" + trace.string() + "'").exitCode, 0);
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
        {"r" + std::to_string(members + 4), "r4", members + 4, 4, "inside the member list's dissolve"},
        {"1:12.5", "0.1", 5075, 7, "minutes and seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path part = Fresh("part"), whole = Fresh("whole");
        Outcome r = Show("--frames '" + part.string() + "' --start " + c.start + " --duration " + c.duration);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> expected;
        for (std::int64_t n = c.first; n < c.first + c.count; ++n) expected.push_back(Frame(n));
        EXPECT_EQ(Files(part), expected);
        Outcome w = Show("--frames '" + whole.string() + "' --frame-range " + std::to_string(c.first) + ":" +
                     std::to_string(c.first + c.count - 1));
        ASSERT_EQ(w.exitCode, 0) << w.err;
        ASSERT_EQ(Files(whole), expected);
        for (const std::string& name : expected) EXPECT_EQ(ReadText(part / name), ReadText(whole / name)) << name;
        fs::remove_all(part);
        fs::remove_all(whole);
    }
}

TEST(Timeline, ScriptedKeysKeepTheirTimeOnTheShowsClock) {
    // A key at 112 s (retrace 7840) ends the flag part early, seen from the beginning or not:
    // the part sees it in its next frame and then fades out in 201 retraces.
    const fs::path a = Fresh("keys-a"), b = Fresh("keys-b");
    ASSERT_EQ(Show("--headless --keys 112:Space --trace '" + a.string() + "'").exitCode, 0);
    ASSERT_EQ(Show("--headless --keys 112:Space --start r7800 --trace '" + b.string() + "'").exitCode, 0);
    auto exitOf = [](const fs::path& trace) {
        std::istringstream in(ReadText(trace));
        for (std::string line; std::getline(in, line);)
            if (line.find("\tFAHNE.EXE\texit\t") != std::string::npos) return line.substr(0, line.find('\t'));
        return std::string();
    };
    const std::string end = exitOf(a);
    ASSERT_FALSE(end.empty());
    EXPECT_GE(std::stoll(end), 7840 + 201);
    EXPECT_LE(std::stoll(end), 7840 + 201 + 3);
    EXPECT_EQ(exitOf(b), end);
    fs::remove(a);
    fs::remove(b);
}

TEST(Timeline, AStartPastTheEndOrNotInTheShowIsRefused) {
    Outcome late = Show("--headless --start r999999");
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_NE(late.err.find("past the end of the show"), std::string::npos) << late.err;
    Outcome missing = Show("--headless --start NOPART.EXE");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no such part"), std::string::npos) << missing.err;
}

}  // namespace
