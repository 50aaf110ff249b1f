// The show as built: every playlist step runs in order and ends well, and virtual time makes
// the same frames on every run.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the show in its folder with `args`; returns the exit code, standard output in `out`.
int Show(const std::string& args, std::string* out) {
    fs::path outFile = fs::temp_directory_path() / ("zorven-show-out-" + std::to_string(getpid()));
    std::string command = "cd '" SHOW_DIR "' && env -u DISPLAY -u WAYLAND_DISPLAY ./ZORVEN.EXE --headless " + args +
                          " >'" + outFile.string() + "'";
    int status = std::system(command.c_str());
    *out = ReadText(outFile);
    fs::remove(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "PROGRAM ARGS" of the trace lines with this event (retrace, clock, program, event, args).
std::vector<std::string> EventLines(const std::string& trace, const std::string& event) {
    std::vector<std::string> found;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() == 5 && f[3] == event) found.push_back(f[2] + " " + f[4]);
    }
    return found;
}

class ShowRun : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() / ("zorven-show-" + std::to_string(getpid()));
        fs::create_directories(work_);
        std::string why;
        auto c = container::Container::FromFile(SHOW_DIR "/ZORVEN.EXE", &why);
        ASSERT_TRUE(c) << why;
        for (std::uint8_t step : c->Playlist()) parts_.push_back(c->Directory()[step].name);
    }
    void TearDown() override { fs::remove_all(work_); }
    fs::path work_;
    std::vector<std::string> parts_;
};

TEST_F(ShowRun, EveryStepRunsInOrderAndEndsWithExitCodeZero) {
    // The playlist holds the parts that are built, in the show's order.
    std::vector<std::string> expectedOrder;
    for (auto name : container::kPartEntries)
        if (std::find(parts_.begin(), parts_.end(), name) != parts_.end()) expectedOrder.emplace_back(name);
    EXPECT_EQ(parts_, expectedOrder);
    ASSERT_FALSE(parts_.empty());

    std::string out;
    fs::path trace = work_ / "trace.txt";
    ASSERT_EQ(Show("--trace '" + trace.string() + "'", &out), 0);
    EXPECT_TRUE(out.size() >= 19 && out.substr(out.size() - 19) == "morbid, isn`t it?\r\n") << out;
    std::vector<std::string> expectedExits;
    for (const auto& p : parts_) expectedExits.push_back(p + " 0");
    EXPECT_EQ(EventLines(ReadText(trace), "exit"), expectedExits);
    EXPECT_TRUE(EventLines(ReadText(trace), "signal").empty());
}

TEST_F(ShowRun, VirtualTimeGivesTheSameFramesEveryRun) {
    // Two runs: the same trace, time stamps included, and the same frames bit for bit over
    // a stretch that spans the change from the first part to the second.
    std::string out;
    for (const char* run : {"a", "b"}) {
        fs::path dir = work_ / run;
        fs::create_directories(dir);
        ASSERT_EQ(Show("--trace '" + (dir / "trace.txt").string() + "' --frames '" + (dir / "frames").string() +
                           "' --frame-range 1700:1900",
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
