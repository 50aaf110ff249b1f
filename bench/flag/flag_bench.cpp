// Speed of the flag part's per-frame work, per frame and against a 64,000-byte copy.
//
// Every effect reports `x_copy`: its time per frame divided by the time of one memcpy of
// 64,000 bytes, measured in the same run (BM_Copy64000 shows that copy on its own).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/copy_baseline.h"
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/flag/flag.h"
#include "parts/flag/scroller.h"

namespace {

using bench_support::BM_Copy64000;
using bench_support::kFrame;
using bench_support::ReportAgainstCopy;

BENCHMARK(BM_Copy64000);

// The flag's tables and buffers, and a scroll sheet of text-like rows: 16-row lines in which
// about a third of the pixels are glyph colours.
struct FlagScene {
    std::vector<flag::FlagPoint> vertex, rest;
    std::vector<flag::FlagFace> triangle;
    std::vector<std::uint8_t> frame, glyphs, sheet, text;

    FlagScene()
        : vertex(flag::kVertices),
          rest(flag::kVertices),
          triangle(flag::kTriangles),
          frame(kFrame),
          glyphs(flag::kGlyphSheetSize),
          sheet(kFrame),
          text(7021) {
        machine::CreateLocal(machine::Pace::Fast);
        partlib::InitLibrary();
        flag::FlagVertex = vertex.data();
        flag::FlagRest = rest.data();
        flag::FlagTriangle = triangle.data();
        flag::FlagFrame = frame.data();
        flag::GlyphSheet = glyphs.data();
        flag::ScrollSheet = sheet.data();
        flag::ScrollText = text.data();
        flag::ScrollTextSize = text.size();
        flag::BuildFlagSinTab();
        flag::BuildFlagMesh();
        flag::FlagPhase = 0;
        std::uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i] = (next() >> 24) < 85 ? static_cast<std::uint8_t>(73 + 2 * (next() % 3)) : 0;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<std::uint8_t>(0x20 + next() % 59);
        }
        flag::TextPos = 0;
        for (int line = 0; line < 8; ++line) flag::FeedScrollLine();
        flag::ScrollFine = 0;
        flag::TextPos = 0;
        flag::ExitRequested = false;
    }
};

// The flag alone: clear, displace, 950 triangles.
void BM_FlagFrame(benchmark::State& state) {
    FlagScene scene;
    for (auto _ : state) {
        partlib::ClearBuffer(flag::FlagFrame);
        flag::DisplaceFlag();
        flag::DrawFlagTriangles();
        flag::FlagPhase = static_cast<std::uint8_t>(flag::FlagPhase + 2);
        benchmark::DoNotOptimize(flag::FlagFrame);
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}
BENCHMARK(BM_FlagFrame);

// The scroller's 32,000-byte blend onto a drawn flag. The blend writes every byte whatever it
// holds, so blending onto its own result again costs the same as onto a fresh flag.
void BM_ScrollerBlend(benchmark::State& state) {
    FlagScene scene;
    flag::DisplaceFlag();
    flag::DrawFlag();
    for (auto _ : state) {
        flag::BlendScroller();
        flag::ScrollFine = static_cast<std::uint8_t>((flag::ScrollFine + 1) % 16);
        benchmark::DoNotOptimize(flag::FlagFrame);
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}
BENCHMARK(BM_ScrollerBlend);

// One whole frame of the part's loop: clear, displace, triangles, blend, a line feed every
// 16th frame, and the copy to the screen.
void BM_WholeFrame(benchmark::State& state) {
    FlagScene scene;
    for (auto _ : state) {
        partlib::ClearBuffer(flag::FlagFrame);
        flag::DisplaceFlag();
        flag::DrawFlagTriangles();
        flag::BlendScroller();
        flag::ScrollFine = static_cast<std::uint8_t>((flag::ScrollFine + 1) % 16);
        if (flag::ScrollFine == 0) {
            flag::FeedScrollLine();
            if (flag::ExitRequested) {
                flag::TextPos = 0;
                flag::ExitRequested = false;
            }
        }
        partlib::CopyToScreen(flag::FlagFrame);
        flag::FlagPhase = static_cast<std::uint8_t>(flag::FlagPhase + 2);
        benchmark::DoNotOptimize(machine::VideoMemory());
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}
BENCHMARK(BM_WholeFrame);

}  // namespace
