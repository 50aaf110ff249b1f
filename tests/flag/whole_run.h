// Whole runs of a part held to frames computed from the rules: the container's entries and its
// PCX pictures read plainly, the DAC as a frame dump shows it, the library's fade to black, and
// headless runs that dump only the retraces a test samples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/intro/headless_run.h"

namespace wholerun {

using Bytes = std::vector<std::uint8_t>;
using Palette6 = std::array<std::uint8_t, 768>;  // 6-bit R, G, B per register

inline unsigned Le16(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return Le16(b, at) | static_cast<std::uint32_t>(Le16(b, at + 2)) << 16;
}

// An entry of the container in the current folder, found by its directory record: the count in
// the last two bytes, 20-byte records (name padded with blanks, offset, size) right before it.
inline Bytes ContainerEntry(std::string_view name) {
    std::ifstream in("ZORVEN.EXE", std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 2) return {};
    const std::size_t count = Le16(file, file.size() - 2);
    const std::size_t directory = file.size() - 2 - 20 * count;
    std::string wanted(name);
    for (char& ch : wanted) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = directory + 20 * i;
        std::string entry(file.begin() + record, file.begin() + record + 12);
        entry.erase(entry.find_last_not_of(' ') + 1);
        if (entry != wanted) continue;
        const std::size_t offset = Le32(file, record + 12);
        return Bytes(file.begin() + offset, file.begin() + offset + Le32(file, record + 16));
    }
    return {};
}

// The picture's rows decoded into `dest` at (x, y) with a stride and right-hand clip of
// `rowWidth`, at most `maxRows` rows: a byte C0h and above is a run of its low six bits times
// the next byte, any other byte one pixel; the column returns to 0 only when it equals the width.
inline void DecodePcx(const Bytes& pcx, int x, int y, int maxRows, int rowWidth,
                      std::uint8_t* dest) {
    ASSERT_GE(pcx.size(), 128u + 769u);
    ASSERT_EQ(pcx[0], 10);
    ASSERT_EQ(pcx[3], 8);
    const int width = static_cast<int>(Le16(pcx, 8) - Le16(pcx, 4)) + 1;
    const int height = static_cast<int>(Le16(pcx, 10) - Le16(pcx, 6)) + 1;
    const int rows = std::min(maxRows, height);
    int row = y, column = 0, run = 0;
    auto put = [&](std::uint8_t p) {
        if (x + column < rowWidth) dest[row * rowWidth + x + column] = p;
        ++column;
    };
    for (std::size_t i = 128; i < pcx.size() && row < y + rows; ++i) {
        const std::uint8_t b = pcx[i];
        if (run != 0) {
            for (int k = 0; k < run; ++k) put(b);
            run = 0;
        } else if (b >= 0xC0) {
            run = b & 0x3F;
        } else {
            put(b);
        }
        if (column == width) column = 0, ++row;
    }
}

// The palette trailer (the entry's last 769 bytes: 0Ch and 256 x RGB) brought to 6 bits.
inline Palette6 PcxPalette(const Bytes& pcx) {
    Palette6 pal{};
    const std::size_t at = pcx.size() - 769;
    EXPECT_EQ(pcx[at], 0x0C) << "palette marker";
    for (int i = 0; i < 768; ++i) pal[i] = static_cast<std::uint8_t>(pcx[at + 1 + i] >> 2);
    return pal;
}

// The DAC as a dump writes it: each 6-bit value v as (v << 2) | (v >> 4).
inline Bytes DumpPalette(const Palette6& pal) {
    Bytes out(768);
    for (int i = 0; i < 768; ++i) out[i] = static_cast<std::uint8_t>(pal[i] << 2 | pal[i] >> 4);
    return out;
}

// Step s of the fade to black from `pal`: round(c * s / 200) per component, halves to even.
inline Palette6 FadeStep(const Palette6& pal, int s) {
    Palette6 out{};
    for (int i = 0; i < 768; ++i) {
        out[i] = static_cast<std::uint8_t>(std::nearbyint(pal[i] * static_cast<double>(s) / 200.0));
    }
    return out;
}

// What a dump shows: the 64,000 colour indices and the DAC.
struct Picture {
    Bytes pixels = Bytes(64000, 0);
    Palette6 dac{};
};

// The part's retraces as the rules give them: each retrace wait and each paced frame ends at
// the next retrace, and Wait() notes what the machine shows as that retrace begins: the screen
// the part last put up (a description for the test to draw) and the DAC.
template <typename Screen>
struct Timeline {
    Screen screen{};
    Palette6 dac{};
    std::vector<std::pair<Screen, Palette6>> shown = {{}};  // by retrace; the part starts in 0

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
    const Palette6 before = t.dac;
    for (int s = 200; s >= 0; --s) {
        t.Wait();
        if (s == 200) fade.start = t.Retrace();
        if (s < 200) fade.shown[s + 1] = t.Retrace();
        t.dac = FadeStep(before, s);
    }
    return fade;
}

// Runs ENTRY alone, headless, once per cluster of the wanted retraces (a gap of more than `gap`
// starts another run) with --frames over the cluster, and reads the dumps of the wanted ones.
// Retraces count from the one in which the part starts: the runs are planned for a part that
// starts in retrace 0, and planned again from the first run's trace when it starts later.
inline std::map<std::int64_t, showrun::Frame> DumpRetraces(const std::string& entry,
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
    std::map<std::int64_t, showrun::Frame> frames;
    std::int64_t start = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto [first, last] = ranges[i];
        const std::string dir = showrun::TempDir("dumps-" + entry);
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
            char name[32];
            std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(start + r));
            EXPECT_TRUE(showrun::ReadFrame(dir + name, frames[r]))
                << "no dump of retrace " << start + r << " (" << r << " of the part)";
        }
        std::filesystem::remove_all(dir);
    }
    return frames;
}

// A dump against the picture the rules give, byte for byte: the first differing pixels and
// palette bytes are named, with the count of all that differ.
inline void ExpectShows(const showrun::Frame& got, const Picture& want, const std::string& what) {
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
    const Bytes palette = DumpPalette(want.dac);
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
