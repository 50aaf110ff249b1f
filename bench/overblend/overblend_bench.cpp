// Speed of the overblend frame, per frame and against a 64,000-byte copy: the stamp with its
// trail, the added copy and the copy to the Screen, and both passes alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/copy_baseline.h"
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/overblend/blend.h"

namespace {

using bench_support::BM_Copy64000;
using bench_support::kFrame;
using bench_support::ReportAgainstCopy;

BENCHMARK(BM_Copy64000);

// A 16-level picture with about a third of it empty, like the shipped one's sky.
struct Buffers {
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kFrame);
    std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(kFrame);
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(kFrame, 0);
    Buffers() {
        for (std::size_t p = 0; p < kFrame; ++p) {
            const int x = static_cast<int>(p % 320), y = static_cast<int>(p / 320);
            picture[p] = (x / 9 + y / 7) % 3 == 0 ? 0 : static_cast<std::uint8_t>((x + y) % 16);
            mask[p] = static_cast<std::uint8_t>(picture[p] * 16);
        }
    }
};

// The orbit of the last scenes: b by 6 and c by 3 a frame.
struct Orbit {
    std::uint8_t b = 52;
    std::uint16_t c = 160;
    overblend::BlendOffsets Offsets() const {
        const std::uint8_t low = static_cast<std::uint8_t>(c);
        return {static_cast<std::uint16_t>(2 * overblend::OrbitSin[low]), overblend::OrbitCos[b],
                overblend::OrbitCos[b], overblend::OrbitSin[b]};
    }
    void Advance() {
        b = static_cast<std::uint8_t>(b + 6);
        c = static_cast<std::uint16_t>(c + 3);
    }
};

void BM_BlendFrame(benchmark::State& state) {
    machine::CreateLocal(machine::Pace::Fast);
    partlib::InitLibrary();
    overblend::BuildOrbitTables();
    Buffers buf;
    Orbit orbit;
    for (auto _ : state) {
        overblend::BlendFrame(buf.mask.data(), buf.picture.data(), buf.frame.data(),
                              orbit.Offsets());
        orbit.Advance();
        benchmark::DoNotOptimize(machine::VideoMemory());
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}
BENCHMARK(BM_BlendFrame);

void BM_DecayShifted(benchmark::State& state) {
    overblend::BuildOrbitTables();
    Buffers buf;
    Orbit orbit;
    for (auto _ : state) {
        const overblend::BlendOffsets o = orbit.Offsets();
        overblend::DecayShifted(buf.mask.data(), buf.frame.data(), o.dx, o.dy);
        orbit.Advance();
        benchmark::DoNotOptimize(buf.frame.data());
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}
BENCHMARK(BM_DecayShifted);

void BM_AddShifted(benchmark::State& state) {
    overblend::BuildOrbitTables();
    Buffers buf;
    Orbit orbit;
    for (auto _ : state) {
        const overblend::BlendOffsets o = orbit.Offsets();
        overblend::AddShifted(buf.picture.data(), buf.frame.data(), o.ax, o.ay);
        orbit.Advance();
        benchmark::DoNotOptimize(buf.frame.data());
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}
BENCHMARK(BM_AddShifted);

}  // namespace
