// Frame dumps read back: indices, palette, text chunks, the retrace range, errors.
#include "host/frame_dump.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/display.h"
#include "tests/support/dump_reader.h"

namespace {

namespace fs = std::filesystem;

// A dump read back by the tests' one reader; a file it cannot read fails the test.
testsupport::Frame ReadPng(const fs::path& path) {
    testsupport::Frame frame;
    EXPECT_TRUE(testsupport::ReadFrame(path.string(), frame)) << "cannot read " << path;
    return frame;
}

class FrameDumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) /
              ("frames-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        state->pc.videoMode = machine::kModeGraphics;
        std::snprintf(state->runningName, sizeof state->runningName, "%s", "TUNNEL6.EXE");
        state->pc.displayEnabled = 1;
        state->pc.crtcMaxScanLine = 0x41;
        for (int i = 0; i < 256; ++i) {
            state->pc.dac.reg[i][0] = i & 63;
            state->pc.dac.reg[i][1] = i >> 2;
            state->pc.dac.reg[i][2] = 63 - (i & 63);
        }
        for (std::size_t a = 0; a < machine::kVideoMemorySize; ++a)
            state->pc.video[a] = static_cast<std::uint8_t>(a * 7 + a / 320);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::unique_ptr<machine::SharedState> state = std::make_unique<machine::SharedState>();
};

TEST_F(FrameDumpTest, Mode13IsAnIndexedPngWithTheDacAsPalette) {
    host::FrameDumper dumper(dir / "nested" / "deeper", 0, 100);  // directories made on the way
    dumper.Capture(42, *state);
    const testsupport::Frame png = ReadPng(dir / "nested" / "deeper" / "000042.png");
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 200);
    EXPECT_TRUE(png.indexed);  // and 8 bits, or the reader refuses it
    ASSERT_EQ(png.paletteEntries, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[3 * i], host::DacTo8(i & 63)) << i;
        EXPECT_EQ(png.palette[3 * i + 1], host::DacTo8(i >> 2)) << i;
        EXPECT_EQ(png.palette[3 * i + 2], host::DacTo8(63 - (i & 63))) << i;
    }
    // Just the Screen's 64,000 bytes, whatever register 9 zooms.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(png.pixels[y * 320 + x], state->pc.video[y * 320 + x]) << x << "," << y;
    EXPECT_EQ(png.texts.at("crtc9"), "65");
    EXPECT_EQ(png.texts.at("mode"), "13h");
    EXPECT_EQ(png.texts.at("display"), "on");
    EXPECT_EQ(png.texts.at("part"), "TUNNEL6.EXE");
}

TEST_F(FrameDumpTest, DisplayOffKeepsTheIndicesAndSaysOff) {
    state->pc.displayEnabled = 0;
    state->pc.crtcMaxScanLine = 3;
    host::FrameDumper dumper(dir, 0, 0);
    dumper.Capture(0, *state);
    const testsupport::Frame png = ReadPng(dir / "000000.png");
    EXPECT_EQ(png.texts.at("display"), "off");
    EXPECT_EQ(png.texts.at("crtc9"), "3");
    ASSERT_EQ(png.height, 200);
    EXPECT_EQ(png.pixels[199 * 320 + 319], state->pc.video[63999]);
}

TEST_F(FrameDumpTest, TextModeIsTheRgbPicture) {
    state->pc.videoMode = machine::kModeText;
    for (auto& cell : state->pc.text.cells) cell = 0x1720;
    state->pc.text.cells[0] = 0x4EDB;
    const char closing[] = "morbid, isn`t it?";
    for (int i = 0; closing[i] != 0; ++i)
        state->pc.text.cells[80 + i] = static_cast<std::uint8_t>(closing[i]) | 0x0700;
    host::FrameDumper dumper(dir, 0, 10);
    dumper.Capture(7, *state);
    const testsupport::Frame png = ReadPng(dir / "000007.png");
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 400);
    EXPECT_FALSE(png.indexed);  // RGB, 8 bits a sample
    EXPECT_EQ(png.texts.at("mode"), "text");
    // The 25 lines as text: trailing blanks dropped.
    EXPECT_EQ(png.texts.at("text"), "\xDB\nmorbid, isn`t it?" + std::string(23, '\n'));
    const auto picture = host::RenderDisplay(*state);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint32_t argb = picture[y * 640 + x];
            const std::uint8_t* rgb = &png.pixels[(y * 640 + x) * 3];
            ASSERT_EQ((rgb[0] << 16) | (rgb[1] << 8) | rgb[2], argb & 0xFFFFFF) << x << "," << y;
        }
    // Cell 0 is a full block in yellow (DAC register 62).
    EXPECT_EQ(png.pixels[(5 * 640 + 3) * 3], host::DacTo8(state->pc.dac.reg[62][0]));
}

// The range includes both its ends.
TEST_F(FrameDumpTest, OnlyRetracesInTheRangeAreWritten) {
    host::FrameDumper dumper(dir, 3, 5);
    for (std::int64_t retrace = 0; retrace < 10; ++retrace) dumper.Capture(retrace, *state);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000003.png", "000004.png", "000005.png"}));
}

TEST_F(FrameDumpTest, FailuresNameThePath) {
    // SetUp removed the folder, and a stream does not create missing directories.
    fs::create_directories(dir);
    std::ofstream(dir / "plain-file") << "x";
    try {
        host::FrameDumper dumper(dir / "plain-file", 0, 1);
        ADD_FAILURE() << "a file in the way of the directory went unnoticed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("plain-file"), std::string::npos) << e.what();
    }
    // The directory vanishes between creation and capture: a file of its name stands there.
    host::FrameDumper dumper(dir / "frames", 0, 1);
    // A plain file in the folder's place makes the write fail for any user, which removed
    // permissions would not do for root.
    fs::remove_all(dir / "frames");
    std::ofstream(dir / "frames") << "x";
    try {
        dumper.Capture(1, *state);
        ADD_FAILURE() << "an unwritable frame went unnoticed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("000001.png"), std::string::npos) << e.what();
    }
}

// A frame is renamed into place: a symlink of its name is replaced, its target kept.
TEST_F(FrameDumpTest, AFrameReplacesASymlinkOfItsNameInsteadOfFollowingIt) {
    fs::create_directories(dir / "frames");
    std::ofstream(dir / "target") << "keep";
    fs::create_symlink(dir / "target", dir / "frames" / "000001.png");
    host::FrameDumper dumper(dir / "frames", 0, 1);
    dumper.Capture(1, *state);
    EXPECT_FALSE(fs::is_symlink(dir / "frames" / "000001.png"));
    EXPECT_EQ(ReadPng(dir / "frames" / "000001.png").pixels.size(), 64000u);
    std::ifstream in(dir / "target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "frames"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"000001.png"});
}

// A screenshot never replaces a file: the same retrace twice, and a file (or a dangling
// symlink) already holding the next name, each leave the earlier file as it was.
TEST_F(FrameDumpTest, ANewFrameTakesTheFirstFreeNameAndReplacesNothing) {
    fs::create_directories(dir / "shots");
    std::ofstream(dir / "shots" / "000007-2.png") << "older";
    fs::create_symlink(dir / "nowhere", dir / "shots" / "000007-3.png");
    host::FrameDumper shots(dir / "shots", 7, 7);
    EXPECT_EQ(shots.CaptureNew(7, *state), dir / "shots" / "000007.png");
    state->pc.video[0] ^= 0xFF;  // the second shot differs, so that an overwrite would show
    EXPECT_EQ(shots.CaptureNew(7, *state), dir / "shots" / "000007-4.png");
    EXPECT_EQ(ReadPng(dir / "shots" / "000007.png").pixels[0], state->pc.video[0] ^ 0xFF);
    EXPECT_EQ(ReadPng(dir / "shots" / "000007-4.png").pixels[0], state->pc.video[0]);
    std::ifstream in(dir / "shots" / "000007-2.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older");
    EXPECT_TRUE(fs::is_symlink(dir / "shots" / "000007-3.png"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "shots")) ++files;
    EXPECT_EQ(files, 4u);  // no temporary file left behind
}

// A write the file system refuses midway (here the file size limit, as a full disk would)
// leaves neither a truncated frame nor its temporary file, and an older frame of that name
// stays whole.
TEST_F(FrameDumpTest, AFrameCutShortLeavesNothingThatLooksLikeAFrame) {
    host::FrameDumper dumper(dir, 0, 2);
    dumper.Capture(2, *state);
    const std::uintmax_t whole = fs::file_size(dir / "000002.png");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    for (std::int64_t retrace : {1, 2}) {
        try {
            dumper.Capture(retrace, *state);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_NE(error.find("000002.png: File too large"), std::string::npos) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"000002.png"});
    EXPECT_EQ(fs::file_size(dir / "000002.png"), whole);
    EXPECT_EQ(ReadPng(dir / "000002.png").pixels.size(), 64000u);
}

// A folder holding frames of another run is refused when asked; other files do not count.
TEST_F(FrameDumpTest, AFolderHoldingFramesIsRefusedWhenAsked) {
    struct Case {
        std::vector<std::string> files;
        bool refused;
    } cases[] = {
        {{}, false},
        {{"000007.png"}, true},
        {{"notes.txt", "1234567.png"}, true},
        {{"notes.txt", "00007.png", "000007.png.bak", ".000007.png.Ab12Cd", "abcdef.png"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.empty() ? "empty" : c.files.back());
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& name : c.files) std::ofstream(dir / name) << "x";
        try {
            host::FrameDumper dumper(dir, 0, 1, true);
            EXPECT_FALSE(c.refused) << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find(dir.string() + " already holds frames"),
                      std::string::npos)
                << e.what();
        }
        // Not asked (a folder of screenshots), any folder is taken.
        EXPECT_NO_THROW(host::FrameDumper(dir, 0, 1, false));
    }
}

}  // namespace
