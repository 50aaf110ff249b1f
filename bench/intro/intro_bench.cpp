// Speed of the intro's per-frame work, per frame and against a 64,000-byte copy.
//
// Every effect runs in batches of frames in alternation with a memcpy of 64,000 bytes (the time
// shown is one batch) and reports `x_copy`: its best time per frame divided by the copy's best
// time, both from the same run (bench/support/copy_baseline.h), and `frame_ns`, its mean time
// per frame. BM_Copy64000 shows that copy on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/copy_baseline.h"
#include "parts/intro/intro_motion.h"
#include "parts/intro/intro_tables.h"
#include "parts/intro/plasma_tile.h"
#include "parts/intro/rotozoom.h"

namespace {

using bench_support::AlternateWithCopy;
using bench_support::BM_Copy64000;
using bench_support::kFrame;

BENCHMARK(BM_Copy64000);

// A logo-like texture: solid shapes in colours below 240 on colour 0, columns 256 on empty.
std::vector<std::uint8_t> LogoTexture() {
    std::vector<std::uint8_t> t(65536, 0);
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            const bool ink = ((r / 24 + c / 20) % 3 != 0) && r > 40 && r < 220;
            t[r * 256 + c] = ink ? static_cast<std::uint8_t>(1 + (r + c) % 200) : 0;
        }
    }
    return t;
}

using DrawFunction = void (*)(intro::RotozoomMode, const std::uint8_t*, std::uint16_t, std::int32_t,
                              std::uint16_t, std::uint16_t, std::uint8_t*);

// The portable build of the inner loop, which DrawRotozoom takes only without SSE4.1.
void DrawPacked(intro::RotozoomMode mode, const std::uint8_t* texture, std::uint16_t angle,
                std::int32_t zoom, std::uint16_t centerU, std::uint16_t centerV,
                std::uint8_t* frameBuffer) {
    intro::DrawRotozoomWith(intro::TexelFetch::Packed, mode, texture, angle, zoom, centerU, centerV,
                            frameBuffer);
}

// Frames per batch: a whole turn of the angle, 4 a frame, so that every batch draws the same
// poses.
constexpr int kTurn = 64;

// Both calls of a logo frame, at a mid-run pose: the tile over the whole frame, the logo on top.
void TileFrames(benchmark::State& state, DrawFunction draw) {
    intro::BuildZoomTables();
    intro::BuildWaveTables();
    std::vector<std::uint8_t> tile(65536, 0), frame(kFrame, 0);
    intro::TilePhases phases;
    intro::UpdatePlasmaTile(phases, tile.data());
    std::uint16_t angle = 0;
    AlternateWithCopy(
        state,
        [&] {
            draw(intro::RotozoomMode::Tile, tile.data(), angle, 170,
                 static_cast<std::uint16_t>(64 - 7500), 25000, frame.data());
            angle = static_cast<std::uint16_t>(angle + 4);
            benchmark::DoNotOptimize(frame.data());
        },
        kTurn);
}
void BM_DrawRotozoomTile(benchmark::State& state) {
    TileFrames(state, intro::DrawRotozoom);
}
void BM_DrawRotozoomTilePacked(benchmark::State& state) {
    TileFrames(state, DrawPacked);
}
BENCHMARK(BM_DrawRotozoomTile)->UseManualTime();
BENCHMARK(BM_DrawRotozoomTilePacked)->UseManualTime();

void LogoFrames(benchmark::State& state, DrawFunction draw) {
    intro::BuildZoomTables();
    const std::vector<std::uint8_t> logo = LogoTexture();
    std::vector<std::uint8_t> frame(kFrame, 0);
    std::uint16_t angle = 0;
    AlternateWithCopy(
        state,
        [&] {
            draw(intro::RotozoomMode::Full, logo.data(), static_cast<std::uint16_t>(256 - angle),
                 280, 64, 20000, frame.data());
            angle = static_cast<std::uint16_t>(angle + 4);
            benchmark::DoNotOptimize(frame.data());
        },
        kTurn);
}
void BM_DrawRotozoomLogo(benchmark::State& state) {
    LogoFrames(state, intro::DrawRotozoom);
}
void BM_DrawRotozoomLogoPacked(benchmark::State& state) {
    LogoFrames(state, DrawPacked);
}
BENCHMARK(BM_DrawRotozoomLogo)->UseManualTime();
BENCHMARK(BM_DrawRotozoomLogoPacked)->UseManualTime();

void BM_UpdatePlasmaTile(benchmark::State& state) {
    intro::BuildWaveTables();
    std::vector<std::uint8_t> tile(65536, 0);
    intro::TilePhases phases;
    AlternateWithCopy(state, [&] {
        intro::UpdatePlasmaTile(phases, tile.data());
        benchmark::DoNotOptimize(tile.data());
    });
}
BENCHMARK(BM_UpdatePlasmaTile)->UseManualTime();

}  // namespace
