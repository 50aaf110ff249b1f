// Speed of the library's per-frame work: PCX decoding in MB/s of decoded pixels, the frame
// copies and clears, each beside memcpy / memset of the same 64,000 bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/lib/pcx.h"
#include "container/container.h"
#include "machine/machine.h"
#include "partlib/partlib.h"

namespace {

using namespace partlib;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFrame = 64000;

// A 320 x 200 PCX entry, written by the asset builder's PCX writer: "flat" is bands of one
// colour (all runs), "noise" random bytes (about a quarter of them need a run code), "mixed" a
// picture-like half of each.
Bytes MakePicture(const std::string& kind) {
    assets::Indexed picture(320, 200);
    std::uint32_t seed = 1;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            seed = seed * 1103515245u + 12345u;
            const auto noise = static_cast<std::uint8_t>(seed >> 24);
            const auto band = static_cast<std::uint8_t>(y / 10 * 13 + x / 40);
            picture.at(x, y) = kind == "flat"    ? band
                               : kind == "noise" ? noise
                                                 : (x < 160 ? band : noise);
        }
    }
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>(i >> 2),
                              static_cast<std::uint8_t>(63 - (i & 63))};
    return assets::WritePcx(picture);
}

// The machine and a container with the three pictures, in a scratch folder as the current
// directory, made once for the whole run.
void SetUpOnce() {
    static const bool done = [] {
        machine::CreateLocal(machine::Pace::Fast);
        InitLibrary();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "partlib-bench-XXXXXX").string();
        std::filesystem::current_path(mkdtemp(pattern.data()));
        std::string why;
        const auto file = container::Assemble({{"FLAT.PCX", MakePicture("flat")},
                                               {"NOISE.PCX", MakePicture("noise")},
                                               {"MIXED.PCX", MakePicture("mixed")}},
                                              &why);
        if (!file) throw std::runtime_error(why);
        std::ofstream("ZORVEN.EXE", std::ios::binary)
            .write(reinterpret_cast<const char*>(file->data()), std::streamsize(file->size()));
        std::atexit([] { std::filesystem::remove_all(std::filesystem::current_path()); });
        return true;
    }();
    (void)done;
}

void BM_LoadPcx(benchmark::State& state, const char* entry) {
    SetUpOnce();
    Bytes dest(kFrame);
    for (auto _ : state) {
        LoadPcx("ZORVEN.EXE", entry, 0, 0, 200, dest.data(), dest.size());
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFrame);
}
BENCHMARK_CAPTURE(BM_LoadPcx, flat, "flat.pcx");
BENCHMARK_CAPTURE(BM_LoadPcx, mixed, "mixed.pcx");
BENCHMARK_CAPTURE(BM_LoadPcx, noise, "noise.pcx");

template <typename Op>
void RunFrameOp(benchmark::State& state, Op op) {
    SetUpOnce();
    Bytes a(kFrame, 1), b(kFrame, 2);
    for (auto _ : state) {
        op(a.data(), b.data());
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFrame);
}

void BM_memcpy(benchmark::State& s) {
    RunFrameOp(s, [](auto* a, auto* b) { std::memcpy(b, a, kFrame); });
}
void BM_memset(benchmark::State& s) {
    RunFrameOp(s, [](auto* a, auto*) { std::memset(a, 0, kFrame); });
}
void BM_CopyBuffer(benchmark::State& s) {
    RunFrameOp(s, [](auto* a, auto* b) { CopyBuffer(a, b); });
}
void BM_CopyToScreen(benchmark::State& s) {
    RunFrameOp(s, [](auto* a, auto*) { CopyToScreen(a); });
}
void BM_CopyFromScreen(benchmark::State& s) {
    RunFrameOp(s, [](auto* a, auto*) { CopyFromScreen(a); });
}
void BM_ClearBuffer(benchmark::State& s) {
    RunFrameOp(s, [](auto* a, auto*) { ClearBuffer(a); });
}
void BM_ClearScreen(benchmark::State& s) {
    RunFrameOp(s, [](auto*, auto*) { ClearScreen(); });
}
BENCHMARK(BM_memcpy);
BENCHMARK(BM_CopyBuffer);
BENCHMARK(BM_CopyToScreen);
BENCHMARK(BM_CopyFromScreen);
BENCHMARK(BM_memset);
BENCHMARK(BM_ClearBuffer);
BENCHMARK(BM_ClearScreen);

}  // namespace
