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

// The effect and the copy in alternation, a batch of each per iteration, and `x_copy` as the
// ratio of their best batches: on a shared machine whose pace changes from one moment to the
// next, the best batches of two loops run side by side are the figure that repeats. `frame`
// draws one frame. Register the benchmark with UseManualTime(): its time is then that of one
// batch of `framesPerBatch` frames, without the copies; `frame_ns` is the mean time per frame,
// `best_ns` and `copy_ns` the best batch's time per frame and the best copy.
template <class Frame>
void AlternateWithCopy(benchmark::State& state, Frame frame, int framesPerBatch = 8) {
    static std::vector<std::uint8_t> src(kFrame, 1), dest(kFrame);
    constexpr int kCopiesPerBatch = 100;
    double bestCopy = 1e9, bestFrame = 1e9, allFrames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCopiesPerBatch; ++i) {
            std::memcpy(dest.data(), src.data(), kFrame);
            benchmark::DoNotOptimize(dest.data());
            benchmark::ClobberMemory();
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        bestCopy = std::min(bestCopy, took.count() / kCopiesPerBatch);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < framesPerBatch; ++i) {
            frame();
            benchmark::ClobberMemory();
        }
        took = std::chrono::steady_clock::now() - start;
        bestFrame = std::min(bestFrame, took.count() / framesPerBatch);
        allFrames += took.count();
        state.SetIterationTime(took.count());
    }
    const double frames = static_cast<double>(state.iterations()) * framesPerBatch;
    state.counters["x_copy"] = bestFrame / bestCopy;
    state.counters["best_ns"] = bestFrame * 1e9;
    state.counters["frame_ns"] = frames > 0 ? allFrames / frames * 1e9 : 0;
    state.counters["copy_ns"] = bestCopy * 1e9;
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
