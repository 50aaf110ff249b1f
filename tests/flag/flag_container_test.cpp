// The flag part in containers of its own making: texts of other lengths, and a container
// without the text or without the glyph sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/part_run.h"
#include "tests/support/show_run.h"

namespace {

namespace fs = std::filesystem;
using showrun::RunsBuilder;

const std::string kPart = "FAHNE.EXE";
constexpr int kFadeSteps = 201;

// A container in a fresh folder holding the launcher, the flag part and the data files that a
// test puts into its data folder; runs happen in that folder.
class FlagContainer : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = testsupport::TempDir("flag-container");
        fs::create_directories(dir_ + "/data");
    }
    void TearDown() override { fs::current_path(previous_); }

    void CopyShippedEntry(const std::string& name) {
        fs::copy_file(fs::path(FLAG_DATA_DIR) / name, dir_ + "/data/" + name);
    }
    void WriteText(const std::string& bytes) {
        std::ofstream(dir_ + "/data/DEMOTXT.TXT", std::ios::binary) << bytes;
    }
    showrun::RunResult Run() {
        const testsupport::ShowResult pack = testsupport::Run(
            ".", FLAG_PACK_TOOL,
            {"--out", dir_ + "/ZORVEN.EXE", "--launcher", FLAG_LAUNCHER, "--data-dir",
             dir_ + "/data", "--part", std::string("FAHNE.EXE=") + FLAG_PART});
        EXPECT_EQ(pack.exitCode, 0) << pack.err;
        fs::current_path(dir_);
        return showrun::RunPart(kPart, {});
    }

    fs::path previous_;
    std::string dir_;
};

TEST_F(FlagContainer, TextOfAnyLengthEndsAfterItsLastLine) {
    // A line is drawn every 16 frames; the loop ends with the line that reaches the text's end,
    // a partial last line included.
    struct Case {
        std::size_t length;
        int frames;
    };
    const Case cases[] = {{0, 16}, {1, 16}, {20, 16}, {25, 32}, {40, 32}, {41, 48}};
    CopyShippedEntry("FONT.PCX");
    for (const Case& c : cases) {
        WriteText(std::string(c.length, 'A'));
        const showrun::RunResult run = Run();
        int exitCode = -1;
        const auto events = showrun::PartEvents(run, kPart, exitCode);
        EXPECT_EQ(exitCode, 0) << c.length << " bytes";
        const auto want = RunsBuilder()
                              .Add("M13h")
                              .Add("R")
                              .Add("W0:256", 2)
                              .Add("P", c.frames)
                              .Repeat({{"R", 1}, {"W0:256", 1}}, kFadeSteps)
                              .Add("Mtext")
                              .Build();
        EXPECT_EQ(showrun::TokenRuns(events), want) << c.length << " bytes";
        fs::current_path(previous_);
    }
}

TEST_F(FlagContainer, WithoutItsTextThePartStopsBeforeTheFlagIsShown) {
    CopyShippedEntry("FONT.PCX");
    const showrun::RunResult run = Run();
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, kPart, exitCode);
    ASSERT_FALSE(events.empty()) << run.out;
    EXPECT_EQ(exitCode, 100) << "the run-time's read error, from the text's loading";
    for (const auto& e : events) {
        EXPECT_NE(e.event, "mode") << "the video mode was set";
        EXPECT_NE(e.event, "dacwrite") << "the palette was touched";
    }
}

TEST_F(FlagContainer, WithoutTheGlyphSheetTheFlagWavesWithoutLetters) {
    // No picture: no retrace and no palette of its own, only the flag's; the text still runs.
    WriteText(std::string(25, 'A'));
    const showrun::RunResult run = Run();
    int exitCode = -1;
    const auto events = showrun::PartEvents(run, kPart, exitCode);
    EXPECT_EQ(exitCode, 0);
    const auto want = RunsBuilder()
                          .Add("M13h")
                          .Add("W0:256")
                          .Add("P", 32)
                          .Repeat({{"R", 1}, {"W0:256", 1}}, kFadeSteps)
                          .Add("Mtext")
                          .Build();
    EXPECT_EQ(showrun::TokenRuns(events), want);
}

}  // namespace
