// Whole runs of a part held to frames computed from the rules: the part's retraces as a timeline
// of what it shows, the library's fade to black played on it, and headless runs that dump only
// the retraces a test samples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/dump_reader.h"
#include "tests/support/part_run.h"
#include "tests/support/picture_rules.h"
#include "tests/support/show_run.h"

namespace wholerun {

using testsupport::Bytes;
using testsupport::Palette;

// What a dump shows: the 64,000 colour indices and the DAC.
struct Picture {
    Bytes pixels = Bytes(64000, 0);
    Palette dac{};
};

// The part's retraces as the rules give them: each retrace wait and each paced frame ends at
// the next retrace, and Wait() notes what the machine shows as that retrace begins: the screen
// the part last put up (a description for the test to draw) and the DAC.
template <typename Screen>
struct Timeline {
    Screen screen{};
    Palette dac{};
    std::vector<std::pair<Screen, Palette>> shown = {{}};  // by retrace; the part starts in 0

    void Wait() { shown.emplace_back(screen, dac); }
    std::int64_t Retrace() const { return static_cast<std::int64_t>(shown.size()) - 1; }
};

// Where the library's fade to black shows: its first wait (the last frame unfaded) and, for each
// step s from 200 down to 1, the retrace that shows it.
struct FadeRetraces {
    std::int64_t start = 0;
    std::array<std::int64_t, 201> shown{};
};

// Plays the fade to black on `t` as the rules give it: 201 waits, each followed by one step.
template <typename Screen>
FadeRetraces PlayFadeOut(Timeline<Screen>& t) {
    FadeRetraces fade;
    const Palette before = t.dac;
    for (int s = 200; s >= 0; --s) {
        t.Wait();
        if (s == 200) fade.start = t.Retrace();
        if (s < 200) fade.shown[s + 1] = t.Retrace();
        t.dac = testsupport::FadeOutStep(before, s);
    }
    return fade;
}

// Runs ENTRY alone, headless, once per cluster of the wanted retraces (a gap of more than `gap`
// starts another run) with --frames over the cluster, and reads the dumps of the wanted ones.
// Retraces count from the one in which the part starts: the runs are planned for a part that
// starts in retrace 0, and planned again from the first run's trace when it starts later.
inline std::map<std::int64_t, testsupport::Frame> DumpRetraces(const std::string& entry,
                                                               const std::set<std::int64_t>& wanted,
                                                               std::int64_t gap = 120) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (std::int64_t r : wanted) {
        if (ranges.empty() || r - ranges.back().second > gap) {
            ranges.emplace_back(r, r);
        } else {
            ranges.back().second = r;
        }
    }
    std::map<std::int64_t, testsupport::Frame> frames;
    std::int64_t start = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto [first, last] = ranges[i];
        const std::string dir = testsupport::TempDir("dumps-" + entry);
        const std::string range =
            std::to_string(start + first) + ":" + std::to_string(start + last);
        const showrun::RunResult run =
            showrun::RunPart(entry, {"--frames", dir, "--frame-range", range});
        std::int64_t started = -1;
        for (const auto& t : run.trace) {
            if (t.event == "start" && t.args == entry) started = t.retrace;
        }
        if (started < 0) {
            ADD_FAILURE() << "no start of " << entry << " in the trace:\n" << run.out;
            return frames;
        }
        if (started != start && (i != 0 || start != 0)) {
            ADD_FAILURE() << "the runs started " << entry << " in different retraces";
            return frames;
        }
        if (started != start) {
            start = started;
            std::filesystem::remove_all(dir);
            i = static_cast<std::size_t>(-1);  // plan again from the first cluster
            continue;
        }
        for (std::int64_t r : wanted) {
            if (r < first || r > last) continue;
            const std::string name = std::string("/").append(testsupport::DumpName(start + r));
            EXPECT_TRUE(testsupport::ReadFrame(dir + name, frames[r]))
                << "no dump of retrace " << start + r << " (" << r << " of the part)";
        }
        std::filesystem::remove_all(dir);
    }
    return frames;
}

// A dump against the picture the rules give, byte for byte: the first differing pixels and
// palette bytes are named, with the count of all that differ.
inline void ExpectShows(const testsupport::Frame& got, const Picture& want,
                        const std::string& what) {
    ASSERT_EQ(got.mode, "13h") << what;
    ASSERT_EQ(got.pixels.size(), want.pixels.size()) << what;
    int wrong = 0;
    std::string first;
    for (std::size_t i = 0; i < want.pixels.size(); ++i) {
        if (got.pixels[i] == want.pixels[i]) continue;
        if (++wrong <= 5) {
            first += " (" + std::to_string(i % 320) + "," + std::to_string(i / 320) +
                     "): " + std::to_string(got.pixels[i]) + " not " +
                     std::to_string(want.pixels[i]);
        }
    }
    EXPECT_EQ(wrong, 0) << what << ": pixels differ, first" << first;
    const Bytes palette = testsupport::DumpPalette(want.dac);
    int wrongPalette = 0;
    std::string firstPalette;
    for (int i = 0; i < 768; ++i) {
        if (got.palette[i] == palette[i]) continue;
        if (++wrongPalette <= 3) {
            firstPalette += " register " + std::to_string(i / 3) + "/" + "RGB"[i % 3] + ": " +
                            std::to_string(got.palette[i]) + " not " + std::to_string(palette[i]);
        }
    }
    EXPECT_EQ(wrongPalette, 0) << what << ": palette differs," << firstPalette;
}

}  // namespace wholerun
