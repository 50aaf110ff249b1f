// The yardstick of the effect benchmarks: one memcpy of a 64,000-byte frame, measured in the
// same run, and the `x_copy` counter (an effect's time per frame over that copy's).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench_support {

constexpr std::size_t kFrame = 64000;

// The best of several batches: the copy with both buffers warm in the cache. It is measured
// again for every benchmark, right after the benchmark's own run, so that the two share the
// state of a shared machine (its clock and its neighbours' load change from minute to minute).
inline double CopySeconds() {
    static std::vector<std::uint8_t> src(kFrame, 1), dest(kFrame);
    double best = 1e9;
    for (int batch = 0; batch < 40; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            std::memcpy(dest.data(), src.data(), kFrame);
            benchmark::DoNotOptimize(dest.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / 100);
    }
    return best;
}

inline void ReportAgainstCopy(benchmark::State& state) {
    state.counters["x_copy"] = benchmark::Counter(
        CopySeconds(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The copy on its own, reported like the effects.
inline void BM_Copy64000(benchmark::State& state) {
    std::vector<std::uint8_t> src(kFrame, 1), dest(kFrame);
    for (auto _ : state) {
        std::memcpy(dest.data(), src.data(), kFrame);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}

}  // namespace bench_support
