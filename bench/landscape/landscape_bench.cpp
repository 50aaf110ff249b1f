// Speed of one landscape frame, per frame and against a 64,000-byte copy.
//
// A frame is the whole of the part's per-frame work: the sky copied in, 986 triangles lifted
// and filled far to near, the frame copied to the screen. The camera walks the shipped path,
// record after record, over the shipped maps. `x_copy` is the time per frame divided by the
// time of one memcpy of 64,000 bytes, measured in the same run (BM_Copy64000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/copy_baseline.h"
#include "engine3d/gouraud.h"
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/landscape/landscape_renderer.h"

namespace {

using bench_support::BM_Copy64000;
using bench_support::kFrame;
using bench_support::ReportAgainstCopy;

BENCHMARK(BM_Copy64000);

// A generated picture decoded by the library's loader straight from its file.
bool LoadPicture(const char* name, std::vector<std::uint8_t>& pixels) {
    const int file = machine::FileOpen(std::string(ZORVEN_DATA_DIR "/") + name);
    if (file < 0) return false;
    partlib::EntryEnd = static_cast<std::int32_t>(machine::FileSize(file));
    pixels.assign(kFrame, 0);
    partlib::DecodePcx(file, 0, 0, 200, pixels.data(), pixels.size());
    return true;
}

void LandscapeFrames(benchmark::State& state, bool portable) {
    machine::CreateLocal(machine::Pace::Fast);
    partlib::InitLibrary();
    partlib::SkipPalette = 1;
    std::vector<std::uint8_t> sky, height, colour;
    if (!LoadPicture("SUN.PCX", sky) || !LoadPicture("LANDSCP2.PCX", height) ||
        !LoadPicture("LANDSCP.PCX", colour)) {
        state.SkipWithError("no landscape pictures in the build's data folder");
        return;
    }
    std::ifstream file(ZORVEN_DATA_DIR "/LAND.MOV", std::ios::binary);
    const std::vector<std::uint8_t> path{std::istreambuf_iterator<char>(file), {}};
    if (path.size() < 4) {
        state.SkipWithError("no LAND.MOV in the build's data folder");
        return;
    }
    std::vector<landscape::GridPoint> points(landscape::kPointCount);
    std::vector<landscape::GridTriangle> triangles(landscape::kTriangleSlots);
    landscape::Grid grid{points.data(), triangles.data(), 0};
    landscape::BuildGrid(grid);
    const landscape::LandscapeMaps maps{sky.data(), height.data(), colour.data()};
    std::vector<std::uint8_t> frame(kFrame);
    engine3d::LimitToPortableVectors(portable);
    std::size_t record = 0;
    const std::size_t records = path.size() / 4;
    for (auto _ : state) {
        const std::uint8_t* r = path.data() + 4 * record;
        const auto camX = static_cast<std::int16_t>(r[0] | r[1] << 8);
        const auto camY = static_cast<std::int16_t>(r[2] | r[3] << 8);
        landscape::LandscapeFrame(grid, maps, camX, camY, frame.data());
        benchmark::ClobberMemory();
        record = (record + 1) % records;
    }
    engine3d::LimitToPortableVectors(false);
    ReportAgainstCopy(state);
}

void BM_LandscapeFrame(benchmark::State& state) {
    LandscapeFrames(state, false);
}
// The fillers kept to SSE2, as on a processor without AVX2.
void BM_LandscapeFrameSse2(benchmark::State& state) {
    LandscapeFrames(state, true);
}
BENCHMARK(BM_LandscapeFrame);
BENCHMARK(BM_LandscapeFrameSse2);

}  // namespace
