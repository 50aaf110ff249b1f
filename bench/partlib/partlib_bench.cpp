// Speed of the library's per-frame work: PCX decoding in MB/s of decoded pixels, the frame
// copies and clears, each beside memcpy / memset of the same 64,000 bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "partlib/partlib.h"

namespace {

using namespace partlib;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFrame = 64000;

void EncodeRow(const Bytes& row, Bytes& out) {
    for (std::size_t i = 0; i < row.size();) {
        std::size_t n = 1;
        while (i + n < row.size() && row[i + n] == row[i] && n < 63) ++n;
        if (n == 1 && row[i] < 0xC0) {
            out.push_back(row[i]);
        } else {
            out.push_back(static_cast<std::uint8_t>(0xC0 | n));
            out.push_back(row[i]);
        }
        i += n;
    }
}

// A 320 x 200 PCX entry: "flat" is bands of one colour (all runs), "noise" random bytes (about
// a quarter of them need a run code), "mixed" a picture-like half of each.
Bytes MakePicture(const std::string& kind) {
    Bytes pcx(128, 0);
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    pcx[8] = 319 & 0xFF, pcx[9] = 319 >> 8, pcx[10] = 199;
    pcx[65] = 1, pcx[66] = 320 & 0xFF, pcx[67] = 320 >> 8;
    std::uint32_t seed = 1;
    for (int y = 0; y < 200; ++y) {
        Bytes row(320);
        for (int x = 0; x < 320; ++x) {
            seed = seed * 1103515245u + 12345u;
            const auto noise = static_cast<std::uint8_t>(seed >> 24);
            const auto band = static_cast<std::uint8_t>(y / 10 * 13 + x / 40);
            row[x] = kind == "flat" ? band : kind == "noise" ? noise : (x < 160 ? band : noise);
        }
        EncodeRow(row, pcx);
    }
    pcx.push_back(0x0C);
    for (int i = 0; i < 768; ++i) pcx.push_back(static_cast<std::uint8_t>(i));
    return pcx;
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
        Bytes file;
        Bytes directory;
        const char* names[] = {"FLAT.PCX", "NOISE.PCX", "MIXED.PCX"};
        for (const char* name : names) {
            std::string kind = name;
            kind = kind.substr(0, kind.find('.'));
            for (char& ch : kind) ch = static_cast<char>(std::tolower(ch));
            const Bytes pcx = MakePicture(kind);
            std::string padded = name;
            padded.resize(12, ' ');
            directory.insert(directory.end(), padded.begin(), padded.end());
            for (std::uint32_t v : {std::uint32_t(file.size()), std::uint32_t(pcx.size())}) {
                for (int i = 0; i < 4; ++i) directory.push_back(std::uint8_t(v >> (8 * i)));
            }
            file.insert(file.end(), pcx.begin(), pcx.end());
        }
        file.insert(file.end(), directory.begin(), directory.end());
        file.push_back(3);
        file.push_back(0);
        std::ofstream("ZORVEN.EXE", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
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
