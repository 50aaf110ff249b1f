// Fuzz target: the camera path read record by record from a container entry of the fuzzer's
// bytes, each offset turned into the landscape's corners (every map sample the frame takes),
// and the first frames and the last drawn whole.
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_machine.h"
#include "parts/landscape/camera_path.h"
#include "parts/landscape/landscape_renderer.h"

namespace {

constexpr int kDrawnFrames = 3;  // frames drawn whole at the start of the flight

std::vector<std::uint8_t> Map(std::uint8_t step) {
    std::vector<std::uint8_t> map(landscape::kMapSize);
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i * step);
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SetUp();
    static const std::vector<std::uint8_t> sky = Map(1), height = Map(7), colour = Map(3);
    static std::vector<landscape::GridPoint> points(landscape::kPointCount);
    static std::vector<landscape::GridTriangle> triangles(landscape::kTriangleSlots);
    static landscape::Grid grid{points.data(), triangles.data(), 0};
    if (grid.triangleCount == 0) landscape::BuildGrid(grid);
    const landscape::LandscapeMaps maps{sky.data(), height.data(), colour.data()};
    std::vector<std::uint8_t> frame(landscape::kMapSize);

    fuzz::WriteContainer({{"LAND.MOV", std::vector<std::uint8_t>(data, data + size)}});
    fuzz::Survives([&] {
        landscape::CameraPath path = landscape::OpenCameraPath(fuzz::kContainer, "land.mov");
        fuzz::Require(path.size >= 0 && path.size <= static_cast<std::int64_t>(size),
                      "a path larger than its entry");
        landscape::CameraOffset offset;
        int frames = 0;
        unsigned sum = 0;
        const int records = landscape::FlyAlongPath(path, offset, [&](const auto& at) {
            if (frames++ < kDrawnFrames) {
                landscape::DrawLandscape(grid, maps, at.CamX, at.CamY, frame.data());
            } else {
                for (const landscape::GridPoint& p : points) {
                    sum += static_cast<unsigned>(
                        landscape::LandscapeCorner(p, at.CamX, at.CamY, maps).c);
                }
            }
        });
        landscape::DrawLandscape(grid, maps, offset.CamX, offset.CamY, frame.data());
        fuzz::Require(records == path.size / landscape::kCameraRecordSize + 1,
                      "a flight of another length than its whole records");
        landscape::CloseCameraPath(path);
        volatile unsigned sink = sum;
        (void)sink;
    });
    return 0;
}
