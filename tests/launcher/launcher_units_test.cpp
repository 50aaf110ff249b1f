// The launcher's start-up checks and command line, case by case.
#include <gtest/gtest.h>

#include "launcher/checks.h"
#include "launcher/options.h"

namespace {

TEST(StartupChecks, KernelRelease) {
    struct Case {
        const char* release;
        bool enough;
    };
    for (const Case& c : {Case{"6.1.0-27-amd64", true}, Case{"3.19.0", true}, Case{"4.0", true},
                          Case{"3.18.140", false}, Case{"2.6.32-754.el6", false}, Case{"", false},
                          Case{"linux", false}, Case{"10.2", true}})
        EXPECT_EQ(launcher::KernelRecentEnough(c.release), c.enough) << c.release;
}

TEST(StartupChecks, Processor) {
    EXPECT_TRUE(launcher::CpuSufficient({true, true}));
    EXPECT_FALSE(launcher::CpuSufficient({true, false}));
    EXPECT_FALSE(launcher::CpuSufficient({false, false}));
    EXPECT_TRUE(launcher::CpuSufficient(launcher::ThisCpu()));  // this machine runs the show
}

TEST(StartupChecks, MessagesAreTheShowsOwn) {
    EXPECT_EQ(launcher::kVersionMessage, "\r\nThis DOS Version is out of date!\r\n");
    EXPECT_EQ(launcher::kCpuMessage, "\r\nThis program requires 80386+ CPU.\r\n");
    EXPECT_EQ(launcher::kClosingLine, "morbid, isn\x60t it?\r\n");
}

TEST(Options, KeyNames) {
    struct Case {
        const char* name;
        int code;  // -1: refused
    };
    for (const Case& c : {Case{"Enter", 0x1C0D}, Case{"esc", 0x011B}, Case{"Space", 0x3920}, Case{"a", 0x1E61},
                          Case{"A", 0x1E41}, Case{"1", 0x0231}, Case{"F10", 0x4400}, Case{"0x2C7A", 0x2C7A},
                          Case{"Up", 0x4800}, Case{"ab", -1}, Case{"0x10000", -1}, Case{"", -1},
                          Case{"Escape", 0x011B}, Case{"`", 0x2960}, Case{"!", 0x0021},  // no key: ASCII alone
                          Case{"\\", 0x005C}, Case{"Home", -1}, Case{"F11", -1}}) {
        auto code = launcher::ParseKeyName(c.name);
        if (c.code < 0) EXPECT_FALSE(code) << c.name;
        else EXPECT_EQ(code.value_or(0), c.code) << c.name;
    }
}

TEST(Options, ParsedValues) {
    const char* argv[] = {"ZORVEN.EXE", "--pace", "fast",     "--memory=300", "--only",       "a.exe,B.EXE",
                          "--keys",     "2.5:x,1:Enter",      "--frames",     "out",          "--frame-range",
                          "10:",        "--trace",            "t.txt"};
    std::string error;
    auto o = launcher::ParseOptions(static_cast<int>(std::size(argv)), const_cast<char**>(argv), &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->fastPace);
    EXPECT_EQ(o->memoryBytes, 300u * 1024);
    EXPECT_EQ(o->only, (std::vector<std::string>{"a.exe", "B.EXE"}));
    ASSERT_EQ(o->keys.size(), 2u);  // sorted by time
    EXPECT_EQ(o->keys[0].atNanos, 1'000'000'000);
    EXPECT_EQ(o->keys[0].code, 0x1C0D);
    EXPECT_EQ(o->keys[1].atNanos, 2'500'000'000);
    EXPECT_EQ(o->firstFrame, 10);
    EXPECT_EQ(o->lastFrame, INT64_MAX);
    EXPECT_EQ(o->display, launcher::Display::Headless);  // capture runs in virtual time
    EXPECT_EQ(o->tracePath, "t.txt");
}

TEST(Options, ShowTimesAndLengths) {
    struct Case {
        const char* text;
        std::int64_t start;   // -1: refused
        std::int64_t length;  // -1: refused
    };
    // 70 retraces a second: 95.5 s is retrace 6685 (the one on screen then); 1.5 s lasts 105.
    for (const Case& c : {Case{"95.5", 6685, 6685}, Case{"1:35.5", 6685, 6685}, Case{"r6650", 6650, 6650},
                          Case{"0", 0, -1}, Case{"r0", 0, -1}, Case{"1.5", 105, 105}, Case{"0.001", 0, 1},
                          Case{"2:00", 8400, 8400}, Case{"1:60", -1, -1}, Case{":30", -1, -1}, Case{"-3", -1, -1},
                          Case{"r", -1, -1}, Case{"x", -1, -1}, Case{"1e3", -1, -1}}) {
        auto start = launcher::ParseShowTime(c.text);
        auto length = launcher::ParseShowLength(c.text);
        EXPECT_EQ(start.value_or(-1), c.start) << c.text;
        EXPECT_EQ(length.value_or(-1), c.length) << c.text;
    }
}

TEST(Options, WindowRecordAndTimeline) {
    const char* argv[] = {"ZORVEN.EXE", "--scale", "pixel-perfect", "--renderer=software", "--window-size",
                          "1280x960", "--fullscreen", "--start", "FAHNE.EXE", "--duration", "r100",
                          "--part-timeout", "2.5"};
    std::string error;
    auto o = launcher::ParseOptions(static_cast<int>(std::size(argv)), const_cast<char**>(argv), &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->scale, "pixel-perfect");
    EXPECT_EQ(o->renderer, launcher::Renderer::Software);
    EXPECT_EQ(o->windowWidth, 1280);
    EXPECT_EQ(o->windowHeight, 960);
    EXPECT_TRUE(o->fullscreen);
    ASSERT_TRUE(o->start);
    EXPECT_EQ(o->start->entry, "FAHNE.EXE");
    EXPECT_EQ(o->duration.value_or(0), 100);
    EXPECT_DOUBLE_EQ(o->partTimeoutSeconds, 2.5);
    EXPECT_EQ(o->recordWidth, 1600);  // the exact 4:3 default: 5 x 6 device pixels a pixel
    EXPECT_EQ(o->recordHeight, 1200);
    EXPECT_EQ(o->recordQuality, "high");

    for (std::vector<const char*> bad : {std::vector<const char*>{"--scale", "blur"},
                                         {"--record-size", "319x240"}, {"--record-size", "1600"},
                                         {"--record-quality", "ultra"}, {"--renderer", "vulkan"},
                                         {"--window-size", "100x100"}, {"--duration", "0"},
                                         {"--start", "1:99"}, {"--part-timeout", "0"}}) {
        bad.insert(bad.begin(), "ZORVEN.EXE");
        EXPECT_FALSE(launcher::ParseOptions(static_cast<int>(bad.size()), const_cast<char**>(bad.data()), &error))
            << bad[1] << " " << bad[2];
    }
}

}  // namespace
