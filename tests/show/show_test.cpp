// The show as built: the playlist names the nine parts in the show's order, each runs in turn and
// ends well, and virtual time makes the same frames on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/show_run.h"
#include "tests/support/trace.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the show headless in its folder with `args`; returns the exit code, standard output in
// `out`.
int Show(std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), "--headless");
    const testsupport::ShowResult r = testsupport::RunShow(args, SHOW_DIR);
    *out = r.out;
    return r.exitCode;
}

// "PROGRAM ARGS" of the trace lines with this event.
std::vector<std::string> EventLines(const std::string& trace, const std::string& event) {
    std::vector<std::string> found;
    for (const testsupport::TraceLine& t : testsupport::ParseTrace(trace))
        if (t.event == event) found.push_back(t.program + " " + t.args);
    return found;
}

// The nine part programs in the order the show plays them.
const std::vector<std::string> kShowOrder = {"ANFANG.EXE",   "TUNNEL6.EXE",  "3DENG5.EXE",
                                             "SMARTY3D.EXE", "OVERBLND.EXE", "LANDSCP.EXE",
                                             "FIRE7.EXE",    "FILLENV1.EXE", "FAHNE.EXE"};

unsigned Le(const std::string& b, std::size_t at, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The playlist as the launcher finds it: the offset field of the last directory record lies at
// the file's size - 10; from there one directory index a step up to a byte 0. Each step by the
// name of its directory record (12 bytes, blank-padded), the count N being the last two bytes
// and the records beginning at size - 2 - 20 N.
std::vector<std::string> PlaylistSteps(const std::string& file, std::string& lastEntry) {
    const std::size_t size = file.size();
    const std::size_t count = Le(file, size - 2, 2);
    const std::size_t directory = size - 2 - 20 * count;
    auto name = [&](std::size_t i) {
        std::string n = file.substr(directory + 20 * i, 12);
        return n.erase(n.find_last_not_of(' ') + 1);
    };
    lastEntry = name(count - 1);
    std::vector<std::string> steps;
    for (std::size_t at = Le(file, size - 10, 4); at < directory && file[at] != 0; ++at) {
        const auto index = static_cast<unsigned char>(file[at]);
        steps.push_back(index < count ? name(index) : "index " + std::to_string(index));
    }
    return steps;
}

class ShowRun : public ::testing::Test {
  protected:
    testsupport::TempFolder folder_{"show"};
    const fs::path& work_ = folder_.Path();
};

TEST_F(ShowRun, EveryStepRunsInOrderAndEndsWithExitCodeZero) {
    std::string lastEntry;
    EXPECT_EQ(PlaylistSteps(ReadText(SHOW_DIR "/ZORVEN.EXE"), lastEntry), kShowOrder);
    EXPECT_EQ(lastEntry, "ZORVEN_Q.RUN") << "the playlist is the last entry";

    std::string out;
    fs::path trace = work_ / "trace.txt";
    ASSERT_EQ(Show({"--trace", trace.string()}, &out), 0);
    EXPECT_TRUE(out.size() >= 19 && out.substr(out.size() - 19) == "morbid, isn`t it?\r\n") << out;
    std::vector<std::string> starts, exits;
    for (const auto& p : kShowOrder) {
        starts.push_back(p + " " + p);  // the part itself runs when its start is traced
        exits.push_back(p + " 0");
    }
    const std::string text = ReadText(trace);
    EXPECT_EQ(EventLines(text, "start"), starts);
    EXPECT_EQ(EventLines(text, "exit"), exits);
    EXPECT_TRUE(EventLines(text, "signal").empty());
}

TEST_F(ShowRun, VirtualTimeGivesTheSameFramesEveryRun) {
    // Two runs: the same trace, time stamps included, and the same frames bit for bit over
    // a stretch that spans the change from the first part to the second.
    std::string out;
    for (const char* run : {"a", "b"}) {
        fs::path dir = work_ / run;
        fs::create_directories(dir);
        ASSERT_EQ(Show({"--trace", (dir / "trace.txt").string(), "--frames",
                        (dir / "frames").string(), "--frame-range", "1700:1900"},
                       &out),
                  0);
    }
    EXPECT_EQ(ReadText(work_ / "a" / "trace.txt"), ReadText(work_ / "b" / "trace.txt"));
    int frames = 0;
    for (const auto& e : fs::directory_iterator(work_ / "a" / "frames")) {
        ++frames;
        fs::path twin = work_ / "b" / "frames" / e.path().filename();
        ASSERT_TRUE(fs::exists(twin)) << twin;
        EXPECT_EQ(ReadText(e.path()), ReadText(twin)) << e.path().filename();
    }
    EXPECT_EQ(frames, 201);
}

}  // namespace
