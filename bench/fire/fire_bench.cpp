// Speed of the fire part's per-frame work, per frame and against a 64,000-byte copy.
//
// Every effect reports `x_copy`: its time per frame divided by the time of one memcpy of
// 64,000 bytes, measured in the same run (BM_Copy64000 shows that copy on its own).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/copy_baseline.h"
#include "parts/fire/fire_effects.h"
#include "tests/fire/fire_rule.h"

namespace {

using bench_support::BM_Copy64000;
using bench_support::kFrame;
using bench_support::ReportAgainstCopy;

BENCHMARK(BM_Copy64000);

using StepFunction = void (*)(std::uint16_t&, std::uint8_t*);

// A picture in rows 0..99 and black below, as the part's picture is; the step costs the same
// whatever the heats, and consecutive frames alternate between its two row sets.
void FireFrames(benchmark::State& state, StepFunction step) {
    std::vector<std::uint8_t> screen(kFrame, 0);
    for (int i = 0; i < 100 * 320; ++i)
        screen[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    std::uint16_t counter = 0;
    for (auto _ : state) {
        step(counter, screen.data());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}

// The part's step: 16,160 pixels, sixteen columns at a time.
void BM_FireStep(benchmark::State& state) {
    FireFrames(state, fire::FireStep);
}
// The rule read pixel by pixel, for comparison.
void BM_FireStepPlain(benchmark::State& state) {
    FireFrames(state, firetest::PlainFireStep);
}
BENCHMARK(BM_FireStep);
BENCHMARK(BM_FireStepPlain);

}  // namespace
