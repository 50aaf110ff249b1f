// Speed of the tunnel part's per-frame work, per frame and against a 64,000-byte copy.
//
// Every effect runs in batches of frames in alternation with a memcpy of 64,000 bytes (the time
// shown is one batch) and reports `x_copy`: its best time per frame divided by the copy's best
// time, both from the same run (bench/support/copy_baseline.h), and `frame_ns`, its mean time
// per frame. BM_Copy64000 shows that copy on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/support/copy_baseline.h"
#include "engine3d/affine_triangle.h"
#include "engine3d/object.h"
#include "engine3d/p3d.h"
#include "engine3d/trig.h"
#include "machine/machine.h"
#include "parts/tunnel/face_object.h"
#include "parts/tunnel/plasma.h"
#include "parts/tunnel/tunnel_renderer.h"

namespace {

using bench_support::AlternateWithCopy;
using bench_support::BM_Copy64000;
using bench_support::kFrame;

BENCHMARK(BM_Copy64000);

using FrameFunction = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                               std::uint8_t, std::uint8_t, std::uint8_t*);

// The portable build of the inner loop, which TunnelFrame takes only without SSE4.1.
void FramePacked(const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                 const std::uint8_t* texture, std::uint8_t uOffset, std::uint8_t vOffset,
                 std::uint8_t* screen) {
    tunnel::TunnelFrameWith(tunnel::TexelFetch::Packed, angleMap, depthMap, texture, uOffset,
                            vOffset, screen);
}

// Maps shaped like the shipped ones: the angle around (162, 102), the depth growing with the
// distance, both 0 in the hole of radius 21.
void TunnelFrames(benchmark::State& state, FrameFunction frame) {
    std::vector<std::uint8_t> angle(kFrame), depth(kFrame), texture(65536), screen(kFrame);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double dx = x - 162, dy = y - 102, r = std::hypot(dx, dy);
            if (r <= 21) continue;
            angle[y * 320 + x] = static_cast<std::uint8_t>(
                std::clamp(std::atan2(dy, dx) / (2 * M_PI) * 256 + 64.5, 1.0, 255.0));
            depth[y * 320 + x] = static_cast<std::uint8_t>(std::clamp(300 - 6400 / r, 1.0, 255.0));
        }
    }
    for (int i = 0; i < 65536; ++i) texture[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 25);
    tunnel::TunnelMotion motion{0, 0, 3, 7};
    // The offsets move the texture, not the work: every frame costs the same, so the batches
    // are short.
    AlternateWithCopy(state, [&] {
        frame(angle.data(), depth.data(), texture.data(), motion.UOffset, motion.VOffset,
              screen.data());
        tunnel::MoveTunnel(motion);
        benchmark::DoNotOptimize(screen.data());
    });
}
void BM_TunnelFrame(benchmark::State& state) {
    TunnelFrames(state, tunnel::TunnelFrame);
}
void BM_TunnelFramePacked(benchmark::State& state) {
    TunnelFrames(state, FramePacked);
}
BENCHMARK(BM_TunnelFrame)->UseManualTime();
BENCHMARK(BM_TunnelFramePacked)->UseManualTime();

void BM_PlasmaFrame(benchmark::State& state) {
    tunnel::PlasmaInit();
    std::vector<std::uint8_t> plasma(65536);
    tunnel::PlasmaPhases phases;
    AlternateWithCopy(state, [&] {
        tunnel::PlasmaFrame(phases, plasma.data());
        benchmark::DoNotOptimize(plasma.data());
    });
}
BENCHMARK(BM_PlasmaFrame)->UseManualTime();

// One frame of the face scenes with the shipped face: plasma, transform and sort, backdrop,
// all 806 faces in plasma, the frame to the screen.
void BM_ObjectFrame(benchmark::State& state) {
    std::ifstream file(ZORVEN_DATA_DIR "/CHRMFACE.P3D", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    auto object = std::make_unique<engine3d::P3dObject>();
    auto tables = std::make_unique<engine3d::ObjectTables>();
    if (!engine3d::ParseP3d(bytes, *object, engine3d::P3dTexture::Read)) {
        state.SkipWithError("no CHRMFACE.P3D in the build's data folder");
        return;
    }
    machine::CreateLocal(machine::Pace::Fast);
    engine3d::BuildSinTables();
    engine3d::InitFaceOrder(*object, *tables);
    tunnel::PlasmaInit();
    std::vector<std::uint8_t> plasma(65536), frame(kFrame);
    tunnel::PlasmaPhases phases;
    tunnel::FaceScene face{object.get(), tables.get(), 0, 1, 0, plasma.data()};
    AlternateWithCopy(
        state,
        [&] {
            tunnel::PlasmaFrame(phases, plasma.data());
            tunnel::ObjectFrame(face, true, tunnel::Backdrop::Plasma, plasma.data(), frame.data());
        },
        2);
}
BENCHMARK(BM_ObjectFrame)->UseManualTime();

}  // namespace
