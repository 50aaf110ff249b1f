// The scalers, one whole output a run: mode 13h and the text screen, sizes that are whole
// multiples and sizes that blend.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "host/scaler.h"

namespace {

// Times whole-frame scaling of a synthetic display snapshot. Each registered benchmark fixes a
// video mode and a scale mode, Sizes supplies the output dimensions, and Scale builds the snapshot
// and the output buffer once before the timed loop. The fixed random seed gives each run the same
// pixels, text cells and palette, so timings stay comparable.
std::unique_ptr<host::DisplaySnapshot> Snapshot(std::uint8_t mode) {
    auto s = std::make_unique<host::DisplaySnapshot>();
    *s = {};
    s->videoMode = mode;
    s->displayEnabled = true;
    s->crtcMaxScanLine = 1;
    std::mt19937 random(1);
    for (auto& v : s->video) v = static_cast<std::uint8_t>(random());
    for (auto& c : s->textCells) c = static_cast<std::uint16_t>(random());
    // The mask keeps each colour component in 0 to 63, the 6-bit range of a VGA DAC.
    for (auto& rgb : s->dac)
        for (auto& v : rgb) v = static_cast<std::uint8_t>(random() & 63);
    return s;
}

void Scale(benchmark::State& state, std::uint8_t videoMode, host::ScaleMode mode) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const auto snapshot = Snapshot(videoMode);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (auto _ : state) {
        host::ScaleDisplay(*snapshot, mode, out.data(), width, height, width);
        // Nothing reads the output, so these two calls make the compiler treat the written pixels
        // as used.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One item is one whole output, so the reported rate is frames per second.
    state.SetItemsProcessed(state.iterations());
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})
        ->Args({1280, 960})
        ->Args({1280, 1024})
        ->Args({1600, 1200})
        ->Args({1920, 1080});
}

void Mode13Sharp(benchmark::State& s) {
    Scale(s, 0x13, host::ScaleMode::Sharp);
}
void Mode13PixelPerfect(benchmark::State& s) {
    Scale(s, 0x13, host::ScaleMode::PixelPerfect);
}
void Mode13Nearest(benchmark::State& s) {
    Scale(s, 0x13, host::ScaleMode::Nearest);
}
void TextSharp(benchmark::State& s) {
    Scale(s, 0x03, host::ScaleMode::Sharp);
}

BENCHMARK(Mode13Sharp)->Apply(Sizes);
BENCHMARK(Mode13PixelPerfect)->Apply(Sizes);
BENCHMARK(Mode13Nearest)->Apply(Sizes);
BENCHMARK(TextSharp)->Apply(Sizes);

}  // namespace
