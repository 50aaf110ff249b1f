// LANDSCP: a spaceship picture fades in and out, then a low flight over an island along the
// recorded camera path, ending in a vertical stretch of the last frame.
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/landscape/camera_path.h"
#include "parts/landscape/landscape_renderer.h"

using namespace partlib;

namespace landscape {
namespace {

constexpr std::uint8_t kMaxScanLineRegister = 9;  // CRTC register 9, maximum scan line
constexpr std::uint8_t kStretchSteps = 30;

// Heap blocks.
std::uint8_t* FrameBuffer;
std::uint8_t* HeightMap;
std::uint8_t* ColourMap;
std::uint8_t* PictureBuffer;  // the still picture, then the sky
Grid Landscape;

CameraPath Path;
CameraOffset Camera;

void StartUp() {
    SetMode13();
    FrameBuffer = GetMemArray<std::uint8_t>(machine::kScreenSize);
    HeightMap = GetMemArray<std::uint8_t>(machine::kScreenSize);
    ColourMap = GetMemArray<std::uint8_t>(machine::kScreenSize);
    PictureBuffer = GetMemArray<std::uint8_t>(machine::kScreenSize);
}

// The ship on the screen under a black palette, its own palette the fade's target: 65 steps,
// each after a retrace and followed by 50 ms; held for 3 s, then faded to black.
void ShowSpaceship() {
    LoadPcx(kContainerName, "test1701.pcx", 0, 0, 200, PictureBuffer, machine::kScreenSize);
    GetPalette(0, 256, OutPal);
    BlackPalette();
    CopyToScreen(PictureBuffer);
    PrepareFadeToTarget();
    for (std::int16_t step = 0; step <= 64; ++step) {
        ApplyFadeRange(0, 255, step);
        machine::Delay(50);
    }
    machine::Delay(3000);
    FadeOut();
}

// The sky and both maps share one palette, which each load puts into the DAC while the cleared
// screen stays black.
void LoadLandscape() {
    ClearScreen();
    LoadPcx(kContainerName, "sun.pcx", 0, 0, 200, PictureBuffer, machine::kScreenSize);
    LoadPcx(kContainerName, "landscp2.pcx", 0, 0, 200, HeightMap, machine::kScreenSize);
    LoadPcx(kContainerName, "landscp.pcx", 0, 0, 200, ColourMap, machine::kScreenSize);
    Landscape.points = GetMemArray<GridPoint>(kPointCount);
    Landscape.triangles = GetMemArray<GridTriangle>(kTriangleSlots);
    Path = OpenCameraPath(kContainerName, "land.mov");
    BuildGrid(Landscape);
    ClearBuffer(FrameBuffer);
    Camera = CameraOffset{};
}

// One frame of the flight. A call of its own: a WebAssembly engine swaps its first, quick code
// for optimized code only at a call, so a flight that took it in would stay the quick code.
[[gnu::noinline]] void FlightFrame(const LandscapeMaps& maps, const CameraOffset& at) {
    LandscapeFrame(Landscape, maps, at.CamX, at.CamY, FrameBuffer);
}

// One frame per path record plus the first at (0, 0), as fast as the machine draws.
void FlyOverIsland() {
    const LandscapeMaps maps{PictureBuffer, HeightMap, ColourMap};
    FlyAlongPath(Path, Camera, [&maps](const CameraOffset& at) {
        FlightFrame(maps, at);
        machine::PaceFrame();
    });
}

// Each pixel row of the last frame grows to k + 1 scan lines, k = 1..30; the register keeps 30.
void StretchOut() {
    for (std::uint8_t k = 1; k <= kStretchSteps; ++k) {
        WaitRetrace();
        machine::OutCrtcIndex(kMaxScanLineRegister);
        machine::OutCrtcData(k);
        machine::Delay(10);
    }
}

// The container stays open with the path in it, as it was through the flight.
void ReleaseAll() {
    FreeMemArray(Landscape.triangles, kTriangleSlots);
    FreeMemArray(Landscape.points, kPointCount);
    FreeMem(PictureBuffer, machine::kScreenSize);
    FreeMem(ColourMap, machine::kScreenSize);
    FreeMem(HeightMap, machine::kScreenSize);
    FreeMem(FrameBuffer, machine::kScreenSize);
}

}  // namespace
}  // namespace landscape

int main() {
    using namespace landscape;
    InitLibrary();
    StartUp();
    ShowSpaceship();
    LoadLandscape();
    FlyOverIsland();
    StretchOut();
    ReleaseAll();
    machine::Terminate(0);
}
