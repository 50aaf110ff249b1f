// Speed of the member list's work, per frame and against a 64,000-byte copy (`x_copy`, the
// effect's time over one memcpy of 64,000 bytes measured in the same run): one frame of the
// mesh loop, and the engraving of one member page, with the shipped logos, pattern, font and
// key frames read from the built container.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/support/copy_baseline.h"
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/memberlist/logo_mesh.h"
#include "parts/memberlist/member_page.h"

namespace {

using bench_support::BM_Copy64000;
using bench_support::ReportAgainstCopy;
using namespace memberlist;

BENCHMARK(BM_Copy64000);

// The part's start-up, without the dissolve: the pattern band is drawn tile by tile.
struct MemberList {
    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(kLogoTextureSize);
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> page = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> tile = std::vector<std::uint8_t>(kTile * kTile);
    std::vector<std::uint8_t> keyFrames = std::vector<std::uint8_t>(65535);

    MemberList() {
        std::filesystem::current_path(ZORVEN_BUILD_DIR);
        machine::CreateLocal(machine::Pace::Fast);
        partlib::InitLibrary();
        partlib::SetMode13();
        LogoTexture = texture.data();
        WorkFrame = work.data();
        PageFrame = page.data();
        PatternTile = tile.data();
        LoadBitmapFont();
        partlib::RowWidth = 256;
        partlib::LoadPcx(partlib::kContainerName, "logo04.pcx", 0, 0, 256, LogoTexture,
                         kLogoTextureSize);
        partlib::RowWidth = kTile;
        partlib::LoadPcx(partlib::kContainerName, "Pattern.pcx", 0, 0, kTile, PatternTile,
                         tile.size());
        partlib::RowWidth = 320;
        BuildShadeTable();
        DrawBand();
    }
    void DrawBand() {
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 5; ++i) DrawPatternTile(kTile * i, 71 + kTile * j, PageFrame);
        }
    }
    // Key frame n of member m's entry.
    MeshPoints KeyFrame(int m, int n) {
        const std::string name = "test.00" + std::to_string(m + 1);
        partlib::LoadEntry(partlib::kContainerName, name, keyFrames.data(), keyFrames.size());
        return KeyFrameFromBytes(keyFrames.data() + n * kKeyFrameBytes);
    }
};

MemberList& Shared() {
    static MemberList list;
    return list;
}

// One frame of the loop: the morph step, the page copied in, the mesh's rows cleared, 252
// triangles, the frame copied out. The mesh stands on its target, so the step moves nothing.
void MeshFrame(benchmark::State& state, int member, int keyFrame) {
    MemberList& list = Shared();
    MeshPos = member < 0 ? RestGrid() : list.KeyFrame(member, keyFrame);
    MeshTarget = MeshPos;
    SetMeshTex(0);
    std::uint8_t* screen = machine::VideoMemory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(StepMesh());
        partlib::CopyBuffer(PageFrame, WorkFrame);
        std::fill(WorkFrame, WorkFrame + 71 * 320, std::uint8_t{0});
        DrawLogoMesh();
        partlib::CopyToScreen(WorkFrame);
        benchmark::DoNotOptimize(screen);
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}

// The flat logo at the top, and member 1's second key frame, stretched down the whole screen.
void BM_MeshFrameRestGrid(benchmark::State& state) {
    MeshFrame(state, -1, 0);
}
void BM_MeshFrameStretched(benchmark::State& state) {
    MeshFrame(state, 1, 1);
}
BENCHMARK(BM_MeshFrameRestGrid);
BENCHMARK(BM_MeshFrameStretched);

// A member change's page: the band redrawn from its ten tiles and member 1's page engraved.
void BM_EngravePage(benchmark::State& state) {
    MemberList& list = Shared();
    for (auto _ : state) {
        list.DrawBand();
        DrawMemberPage(1);
        benchmark::DoNotOptimize(PageFrame);
        benchmark::ClobberMemory();
    }
    ReportAgainstCopy(state);
}
BENCHMARK(BM_EngravePage);

}  // namespace
