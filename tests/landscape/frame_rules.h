// Whole-part frame checks: one headless run of a part with its frame dumps, the library's rules
// written plainly (PCX decoding, the stepped fader, the fade to black), and a byte-for-byte
// comparison of a dump with a frame computed from those rules. Used by the overblend, landscape
// and fire run tests.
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

#include "container/container.h"
#include "tests/intro/headless_run.h"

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
    d.dir = showrun::TempDir("rules-" + entry);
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
        d.out +=
            showrun::RunPart(entry, {"--frames", d.dir, "--frame-range", range, "--keys", key}).out;
        i = last + 1;
    }
    return d;
}

// One frame dump: the 320 x 200 indices, the palette as the dump writes it (8-bit) and its
// text chunks by key.
using Dump = showrun::Frame;

inline bool ReadDump(const std::string& path, Dump& dump) {
    return showrun::ReadFrame(path, dump) && dump.pixels.size() == static_cast<std::size_t>(kFrameBytes);
}

inline std::string DumpPath(const PartDump& d, std::int64_t retrace) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(retrace));
    return d.dir + name;
}

// --- The library's rules --------------------------------------------------------------------

// An entry of the built container, as stored.
inline Bytes Entry(const std::string& name) {
    std::string why;
    const auto c = container::Container::FromFile("ZORVEN.EXE", &why);
    if (!c) {
        ADD_FAILURE() << "ZORVEN.EXE: " << why;
        return {};
    }
    const int index = c->Find(name);
    if (index < 0) {
        ADD_FAILURE() << "no entry " << name;
        return {};
    }
    const auto bytes = c->EntryBytes(static_cast<std::size_t>(index));
    return Bytes(bytes.begin(), bytes.end());
}

// A picture decoded by the PCX rule into a 320 x 200 frame at (0, 0), row stride 320: run codes
// C0h..FFh repeat the next byte (low 6 bits) times, other bytes are single pixels, the column
// returns to 0 only where it equals the width, columns from 320 on are dropped; the palette is
// the 768 bytes after the 0Ch marker at 769 bytes from the end, each shifted right by 2.
struct Picture {
    Bytes pixels = Bytes(kFrameBytes, 0);
    Bytes palette = Bytes(768, 0);  // 6-bit
};

inline Picture DecodePcx(const Bytes& entry) {
    Picture p;
    if (entry.size() < 128 + 769 || entry[0] != 10 || entry[3] != 8) {
        ADD_FAILURE() << "not an 8-bit PCX entry";
        return p;
    }
    const auto word = [&](int at) { return entry[at] | entry[at + 1] << 8; };
    const int width = static_cast<std::uint16_t>(word(8) - word(4) + 1);
    const int height = static_cast<std::uint16_t>(word(10) - word(6) + 1);
    const int rows = height < kHeight ? height : kHeight;
    int row = 0, column = 0, run = 0;
    const auto put = [&](std::uint8_t v) {
        if (column < kWidth) p.pixels[row * kWidth + column] = v;
        ++column;
    };
    for (std::size_t at = 128; at < entry.size() && row < rows; ++at) {
        const std::uint8_t b = entry[at];
        if (run != 0) {
            for (; run > 0; --run) put(b);
        } else if (b >= 0xC0) {
            run = b & 0x3F;
        } else {
            put(b);
        }
        if (column == width) column = 0, ++row;
    }
    const std::size_t trailer = entry.size() - 769;
    if (entry[trailer] != 0x0C) ADD_FAILURE() << "no palette trailer";
    for (int i = 0; i < 768; ++i) p.palette[i] = entry[trailer + 1 + i] >> 2;
    return p;
}

inline Picture LoadPicture(const std::string& name) {
    return DecodePcx(Entry(name));
}

// Step s of a fade from `base` to `target` (6-bit registers): base + Trunc(s (target - base)
// / 64), truncated toward zero.
inline Bytes FadeStep(const Bytes& base, const Bytes& target, int s) {
    Bytes out(768);
    for (int k = 0; k < 768; ++k)
        out[k] = static_cast<std::uint8_t>(base[k] + s * (target[k] - base[k]) / 64);
    return out;
}

// Step s (200 down to 0) of the fade to black: each component P round(P s / 200), halves to
// even.
inline Bytes FadeOutStep(const Bytes& palette, int s) {
    Bytes out(768);
    for (int k = 0; k < 768; ++k)
        out[k] = static_cast<std::uint8_t>(std::nearbyint(palette[k] * s / 200.0));
    return out;
}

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
