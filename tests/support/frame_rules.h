// Whole-part frame checks: one headless run of a part with its frame dumps, pictures and fades by
// the library's rules (picture_rules.h) as 320 x 200 frames, and a byte-for-byte comparison of
// a dump with a frame computed from those rules. Used by the overblend, landscape and fire run
// tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/dump_reader.h"
#include "tests/support/entries.h"
#include "tests/support/part_run.h"
#include "tests/support/picture_rules.h"
#include "tests/support/show_run.h"

namespace framerules {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 320, kHeight = 200, kFrameBytes = kWidth * kHeight;
constexpr int kModeDefaultMaxScanLine = 0x41;  // what mode 13h puts into CRTC register 9

// --- The run ------------------------------------------------------------------------------

// A part run for its trace, then again (the same virtual time) for the frame dumps of the
// retraces `offsets` from its start: one run for each group of them less than 70 retraces
// apart (a run with dumps costs about as much as 70 dumps). The closing key is scripted a second
// after the part's end, so the launcher waits and the retrace after the end can be dumped too.
struct PartDump {
    std::int64_t start = -1;  // the retrace at which the part started
    std::int64_t exit = -1;   // the retrace at which it ended
    int exitCode = -1;
    std::string dir;  // removed with the dump
    std::string out;

    PartDump() = default;
    PartDump(PartDump&& other) noexcept
        : start(other.start),
          exit(other.exit),
          exitCode(other.exitCode),
          dir(std::exchange(other.dir, {})),
          out(std::move(other.out)) {}
    ~PartDump() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

inline PartDump DumpPart(const std::string& entry, std::vector<std::int64_t> offsets) {
    PartDump d;
    const showrun::RunResult first = showrun::RunPart(entry, {});
    d.out = first.out;
    for (const showrun::TraceLine& t : first.trace) {
        if (t.event == "start" && t.args == entry) d.start = t.retrace;
    }
    const auto events = showrun::PartEvents(first, entry, d.exitCode);
    if (d.start < 0 || events.empty() || offsets.empty()) return d;
    d.exit = events.back().retrace;
    d.dir = testsupport::TempDir("rules-" + entry);
    char key[64];
    std::snprintf(key, sizeof key, "%.3f:Enter", events.back().nanos / 1e9 + 1.0);
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t i = 0; i < offsets.size();) {
        std::size_t last = i;
        while (last + 1 < offsets.size() && offsets[last + 1] - offsets[last] < 70) ++last;
        char range[64];
        std::snprintf(range, sizeof range, "%lld:%lld",
                      static_cast<long long>(d.start + offsets[i]),
                      static_cast<long long>(d.start + offsets[last]));
        d.out += showrun::RunPart(entry, {"--frames", d.dir, "--frames-replace", "--frame-range",
                                          range, "--keys", key})
                     .out;
        i = last + 1;
    }
    return d;
}

// One frame dump: the 320 x 200 indices, the palette as the dump writes it (8-bit) and its
// text chunks by key.
using Dump = testsupport::Frame;

inline bool ReadDump(const std::string& path, Dump& dump) {
    return testsupport::ReadFrame(path, dump) &&
           dump.pixels.size() == static_cast<std::size_t>(kFrameBytes);
}

inline std::string DumpPath(const PartDump& d, std::int64_t retrace) {
    return d.dir + "/" + testsupport::DumpName(retrace);
}

// --- The library's rules --------------------------------------------------------------------

// An entry of the built container, as stored; a missing one fails the test.
inline Bytes Entry(const std::string& name) {
    Bytes bytes = testsupport::ContainerEntry(name);
    if (bytes.empty()) ADD_FAILURE() << "no entry " << name << " in ZORVEN.EXE";
    return bytes;
}

// A picture decoded by the loader's rule into a 320 x 200 frame at (0, 0), and its palette.
struct Picture {
    Bytes pixels = Bytes(kFrameBytes, 0);
    Bytes palette = Bytes(768, 0);  // 6-bit
};

inline Picture LoadPicture(const std::string& name) {
    const Bytes entry = Entry(name);
    Picture p;
    testsupport::DecodePcx(entry, 0, 0, kHeight, kWidth, p.pixels);
    const testsupport::Palette palette = testsupport::PcxPalette(entry);
    p.palette.assign(palette.begin(), palette.end());
    return p;
}

using testsupport::FadeOutStep;
using testsupport::FadeStep;

inline Bytes AllRegisters(int r, int g, int b) {
    Bytes out(768);
    for (int i = 0; i < 256; ++i) out[3 * i] = r, out[3 * i + 1] = g, out[3 * i + 2] = b;
    return out;
}

// --- The comparison -------------------------------------------------------------------------

// What a dump of retrace n must hold. An empty palette is not compared (the mode set's own
// colours, which no part shows).
struct Expected {
    std::string program;  // the running program's entry name
    Bytes pixels;
    Bytes palette;  // 6-bit; the dump holds (v << 2) | (v >> 4)
    int crtc9 = kModeDefaultMaxScanLine;
    bool display = true;
};

inline void ExpectDump(const PartDump& d, std::int64_t offset, const Expected& want,
                       const std::string& what) {
    const std::int64_t retrace = d.start + offset;
    SCOPED_TRACE(::testing::Message()
                 << "retrace start + " << offset << " (" << retrace << "): " << what);
    Dump got;
    ASSERT_TRUE(ReadDump(DumpPath(d, retrace), got)) << DumpPath(d, retrace);
    EXPECT_EQ(got.texts["part"], want.program);
    EXPECT_EQ(got.texts["mode"], "13h");
    EXPECT_EQ(got.texts["crtc9"], std::to_string(want.crtc9));
    EXPECT_EQ(got.texts["display"], want.display ? "on" : "off");
    if (!want.palette.empty()) {
        for (int k = 0; k < 768; ++k) {
            const int v = want.palette[k];
            ASSERT_EQ(got.palette[k], (v << 2) | (v >> 4))
                << "register " << k / 3 << ", component " << k % 3 << " (6-bit " << v << ")";
        }
    }
    int differ = 0, first = -1;
    for (int p = 0; p < kFrameBytes; ++p) {
        if (got.pixels[p] == want.pixels[p]) continue;
        if (first < 0) first = p;
        ++differ;
    }
    EXPECT_EQ(differ, 0) << "pixels differ, the first at (" << first % kWidth << ", "
                         << first / kWidth << "): " << int{got.pixels[first]} << " for "
                         << int{want.pixels[first]};
}

}  // namespace framerules
