// Speed of the polygon engine: fill rate of the three Gouraud fillers on triangles of several
// sizes, and whole object frames of the shipped objects, each against a 64,000-byte memcpy
// measured in the same run. The fillers report "vs_memcpy": their time per 64,000 pixels over
// the time of one copy. The frames and the sort run in alternation with the copy and report
// "x_copy": their best time per frame over the copy's best (bench/support/copy_baseline.h).
// Lower is faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "assets/asset.h"
#include "bench/support/copy_baseline.h"
#include "engine3d/gouraud.h"
#include "engine3d/object.h"
#include "engine3d/p3d.h"
#include "engine3d/trig.h"

namespace {

using engine3d::GouraudCorner;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFrame = 64000;
void BM_Memcpy64000(benchmark::State& state) {
    std::vector<std::uint8_t> a(kFrame, 1), b(kFrame, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kFrame);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrame));
    state.counters["memcpy_ns"] = bench_support::CopySeconds() * 1e9;
}
BENCHMARK(BM_Memcpy64000);

using Fill = void (*)(std::uint8_t*, GouraudCorner, GouraudCorner, GouraudCorner);

// A triangle with legs of `size` pixels, shaded across its range, centred on the screen.
void FillRate(benchmark::State& state, Fill fill) {
    const auto size = static_cast<std::int16_t>(state.range(0));
    const std::int16_t x0 = static_cast<std::int16_t>(160 - size / 2);
    const std::int16_t y0 = static_cast<std::int16_t>(100 - std::min<int>(size, 199) / 2);
    const GouraudCorner a{x0, y0, 10}, b{static_cast<std::int16_t>(x0 + size), y0, 120},
        c{x0, static_cast<std::int16_t>(y0 + std::min<int>(size, 199)), 230};
    std::vector<std::uint8_t> frame(kFrame, 0);
    engine3d::GouraudTriangle(frame.data(), a, b, c);
    const auto pixels = static_cast<std::int64_t>(
        std::count_if(frame.begin(), frame.end(), [](std::uint8_t v) { return v != 0; }));
    const auto start = Clock::now();
    for (auto _ : state) {
        fill(frame.data(), a, b, c);
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    const double nsPerPixel = ns / static_cast<double>(state.iterations() * pixels);
    state.SetItemsProcessed(state.iterations() * pixels);  // pixels per second
    state.counters["pixels"] = static_cast<double>(pixels);
    // The copy measured right after the fill, in the same state of the machine.
    state.counters["vs_memcpy"] = nsPerPixel * kFrame / (bench_support::CopySeconds() * 1e9);
}

void BM_GouraudTriangle(benchmark::State& s) {
    FillRate(s, engine3d::GouraudTriangle);
}
void BM_GouraudTriangleClip(benchmark::State& s) {
    FillRate(s, engine3d::GouraudTriangleClip);
}
void BM_GouraudTriangleAdd(benchmark::State& s) {
    FillRate(s, engine3d::GouraudTriangleAdd);
}
BENCHMARK(BM_GouraudTriangle)->Arg(4)->Arg(16)->Arg(64)->Arg(199)->Arg(320);
BENCHMARK(BM_GouraudTriangleClip)->Arg(4)->Arg(16)->Arg(64)->Arg(199)->Arg(320);
BENCHMARK(BM_GouraudTriangleAdd)->Arg(4)->Arg(16)->Arg(64)->Arg(199)->Arg(320);

// The shipped object from the asset generators, when they have it.
bool LoadShipped(const char* entry, engine3d::P3dObject& object) {
    for (const auto& g : assets::Generators()) {
        if (g.entryName == entry) {
            const auto bytes = g.generate();
            return engine3d::ParseP3d(bytes, object, engine3d::P3dTexture::Skip);
        }
    }
    return false;
}

// One whole frame as the part draws it: the clear (the part's ClearBuffer, outside
// RenderObjectFrame, counted here all the same), RenderObjectFrame (vertex pass, face shades and
// depth keys, depth sort, corner shades, all faces filled) and the angle on by 4.
void ObjectFrame(benchmark::State& state, const char* entry, engine3d::ObjectFrameParams params,
                 bool portable = false) {
    engine3d::LimitToPortableVectors(portable);
    engine3d::BuildSinTables();
    auto object = std::make_unique<engine3d::P3dObject>();
    auto tables = std::make_unique<engine3d::ObjectTables>();
    if (!LoadShipped(entry, *object)) {
        state.SkipWithError((std::string(entry) + " is not among the generated entries").c_str());
        return;
    }
    engine3d::InitFaceOrder(*object, *tables);
    std::vector<std::uint8_t> frame(kFrame, 0);
    std::uint16_t angle = 0;
    // Batches of a whole turn (90 frames), so that every batch draws the same poses.
    bench_support::AlternateWithCopy(
        state,
        [&] {
            std::memset(frame.data(), 0, kFrame);
            engine3d::RenderObjectFrame(*object, *tables, angle, params, frame.data());
            angle = static_cast<std::uint16_t>(angle + 4 == 360 ? 0 : angle + 4);
        },
        90);
    state.counters["faces"] = object->faceCount;
    engine3d::LimitToPortableVectors(false);
}

using engine3d::GouraudVariant;
using engine3d::RotationMode;
void BM_DonutFrame(benchmark::State& s) {
    ObjectFrame(s, "DONUT.P3D", {RotationMode::Standard, 8, 255, GouraudVariant::Plain});
}
void BM_DonutShearedFrame(benchmark::State& s) {
    ObjectFrame(s, "DONUT.P3D", {RotationMode::Sheared, 8, 255, GouraudVariant::Clip});
}
void BM_SmartyFrame(benchmark::State& s) {
    ObjectFrame(s, "SMARTY.P3D", {RotationMode::Standard, 8, 255, GouraudVariant::Plain});
}
void BM_SmartyGlowFrame(benchmark::State& s) {
    ObjectFrame(s, "SMARTY.P3D", {RotationMode::Standard, 1, 32, GouraudVariant::Add});
}
// The same on SSE2 alone, as on a processor without AVX2.
void BM_DonutFramePortable(benchmark::State& s) {
    ObjectFrame(s, "DONUT.P3D", {RotationMode::Standard, 8, 255, GouraudVariant::Plain}, true);
}
BENCHMARK(BM_DonutFrame)->UseManualTime();
BENCHMARK(BM_DonutShearedFrame)->UseManualTime();
BENCHMARK(BM_SmartyFrame)->UseManualTime();
BENCHMARK(BM_SmartyGlowFrame)->UseManualTime();
BENCHMARK(BM_DonutFramePortable)->UseManualTime();

// The depth sort alone, on the keys and face orders that a turn of the donut hands it (90
// frames in sequence, as the part's frames come); each sort starts from a copy of its input
// (10 kB, counted in).
void BM_DepthSortDonut(benchmark::State& state) {
    engine3d::BuildSinTables();
    auto object = std::make_unique<engine3d::P3dObject>();
    if (!LoadShipped("DONUT.P3D", *object)) {
        state.SkipWithError("DONUT.P3D is not among the generated entries");
        return;
    }
    const int faces = object->faceCount;
    std::vector<engine3d::P3dFace> order(object->faces.begin() + 1,
                                         object->faces.begin() + 1 + faces);
    std::vector<std::vector<engine3d::P3dFace>> orders;
    std::vector<std::vector<std::int16_t>> keys;
    for (int frame = 0; frame < 90; ++frame) {
        std::vector<std::int16_t> z(object->vertexCount), k(faces);
        for (int v = 0; v < object->vertexCount; ++v) {
            z[v] =
                engine3d::RotateVertex(object->vertices[v], static_cast<std::uint16_t>(4 * frame),
                                       engine3d::RotationMode::Standard)
                    .z;
        }
        for (int i = 0; i < faces; ++i) {
            k[i] = static_cast<std::int16_t>(
                static_cast<std::int16_t>(z[order[i].a] + z[order[i].b] + z[order[i].c]) / 3);
        }
        orders.push_back(order);
        keys.push_back(k);
        engine3d::SortFaces(order, k, 0, faces - 1);
    }
    std::vector<engine3d::P3dFace> o(faces);
    std::vector<std::int16_t> k(faces);
    int frame = 0;
    // Batches of a whole turn, so that every batch sorts the same 90 frames.
    bench_support::AlternateWithCopy(
        state,
        [&] {
            std::copy(orders[frame].begin(), orders[frame].end(), o.begin());
            std::copy(keys[frame].begin(), keys[frame].end(), k.begin());
            engine3d::SortFaces(o, k, 0, faces - 1);
            benchmark::DoNotOptimize(o.data());
            frame = frame + 1 == 90 ? 0 : frame + 1;
        },
        90);
}
BENCHMARK(BM_DepthSortDonut)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
