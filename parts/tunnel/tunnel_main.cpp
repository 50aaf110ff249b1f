// TUNNEL6: a flight through a textured tunnel into white, the texture picture, a textured face
// building up over it, dissolving over a plasma, building up again in plasma and changing colour.
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "engine3d/object.h"
#include "engine3d/p3d.h"
#include "engine3d/trig.h"
#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/tunnel/face_object.h"
#include "parts/tunnel/memory_check.h"
#include "parts/tunnel/plasma.h"
#include "parts/tunnel/tunnel_renderer.h"

using namespace partlib;

namespace tunnel {
namespace {

constexpr std::size_t kTextureSize = 65536;

// Heap blocks.
std::uint8_t* TunnelTexture;
std::uint8_t* MapBlock;  // AngleMap, then Background, then PlasmaBuffer
std::uint8_t* DepthMap;
std::uint8_t* FrameBuffer;

TunnelMotion Motion;
PlasmaPhases Plasma;
FaceScene Face;  // the object tables, FaceAngle, FaceCut, ColourOffset, ObjectTexture
std::int16_t FadeStepAll;
std::int16_t FadeStepRange;

void TunnelStep() {
    TunnelFrame(MapBlock, DepthMap, TunnelTexture, Motion.UOffset, Motion.VOffset,
                machine::VideoMemory());
    MoveTunnel(Motion);
}

// 252 frames with the speeds shifting from travel to turning, then 9 frames into white.
void FlyTunnel() {
    TunnelFrame(MapBlock, DepthMap, TunnelTexture, Motion.UOffset, Motion.VOffset,
                machine::VideoMemory());
    machine::PaceFrame();
    for (int i = 0; i <= 250; ++i) {
        TunnelStep();
        if (i % 30 == 0) {
            ++Motion.USpeed;
            --Motion.VSpeed;
        }
        machine::PaceFrame();
    }
    for (int i = 0; i <= 8; ++i) {
        FadeStepAll = static_cast<std::int16_t>(8 * i);
        ApplyFadeAll(FadeStepAll);
        TunnelStep();
        machine::PaceFrame();
    }
}

// Faces added behind the drawn ones, `step` per frame, then held whole for `holdFrames`.
void BuildUpFace(std::int16_t step, int holdFrames, Backdrop backdrop) {
    int hold = 0;
    while (hold < holdFrames) {
        if (backdrop == Backdrop::Plasma) PlasmaFrame(Plasma, MapBlock);
        ObjectFrame(Face, true, backdrop, MapBlock, FrameBuffer);
        Face.FaceCut = static_cast<std::int16_t>(Face.FaceCut - step);
        if (Face.FaceCut <= 0) {
            Face.FaceCut = 1;
            ++hold;
        }
        machine::PaceFrame();
    }
}

// The face loses its farthest faces, 10 per frame, while the plasma fades in behind it; the
// scene ends when the cut has passed all the object's faces.
void DissolveFace() {
    const std::int16_t faceCount = Face.object->faceCount;
    bool done = false;
    while (!done) {
        PlasmaFrame(Plasma, MapBlock);
        ObjectFrame(Face, true, Backdrop::Plasma, MapBlock, FrameBuffer);
        Face.FaceCut = static_cast<std::int16_t>(Face.FaceCut + 10);
        if (Face.FaceCut >= faceCount) {
            Face.FaceCut = faceCount;
            done = true;
        }
        if (FadeStepRange < 65) {
            ApplyFadeRangeNoWait(128, 255, FadeStepRange);
            ++FadeStepRange;
        }
        machine::PaceFrame();
    }
}

// Nothing is touched before this check: too little memory ends the part with code 1.
void CheckMemory() {
    if (!EnoughMemory()) {
        machine::ConsoleWrite("Not enough memory!\r\n");
        machine::Terminate(1);
    }
}

// The two lookup pictures and the texture; the DAC ends with the texture's palette, entry 0
// black.
void LoadTunnel() {
    TunnelTexture = static_cast<std::uint8_t*>(GetMem(kTextureSize));
    MapBlock = static_cast<std::uint8_t*>(GetMem(kTextureSize));
    DepthMap = static_cast<std::uint8_t*>(GetMem(machine::kScreenSize));
    SetMode13();
    LoadPcx(kContainerName, "xcoord.pcx", 0, 0, 200, MapBlock, kTextureSize);
    LoadPcx(kContainerName, "ycoord.pcx", 0, 0, 200, DepthMap, machine::kScreenSize);
    RowWidth = 256;
    std::memset(TunnelTexture, 0, kTextureSize);
    LoadPcx(kContainerName, "bruk2.pcx", 0, 0, 256, TunnelTexture, kTextureSize);
    SetColor(0, 0, 0, 0);
    RowWidth = 320;
    Motion.UOffset = 0;
    Motion.VOffset = 0;
    PrepareFadeToColour(63, 63, 63);
    Motion.VSpeed = 10;
    Motion.USpeed = 0;
}

// The texture picture appears while the palette is still white and settles into its colours;
// then it moves to the upper half of the palette (entries 128..255 repeat 0..127, so nothing
// visible changes) and leaves the lower half to the face.
void ShowTexturePicture() {
    SkipPalette = 1;
    ClearScreen();
    LoadPcxToScreen(kContainerName, "bruk2.pcx", 32, 0, 200);
    for (FadeStepAll = 64; FadeStepAll >= 0; --FadeStepAll) ApplyFadeAll(FadeStepAll);
    std::memcpy(BasePal + 128 * 3, BasePal, 128 * 3);
    SetPalette(0, 256, BasePal);
    std::uint8_t* screen = machine::VideoMemory();
    for (std::size_t p = 0; p < machine::kScreenSize; ++p) {
        screen[p] = static_cast<std::uint8_t>(screen[p] + 128);
    }
    CopyFromScreen(MapBlock);  // the Background of the first face scene
    FreeMem(DepthMap, machine::kScreenSize);
}

void LoadFace() {
    Face.object = new (GetMem(sizeof(engine3d::P3dObject))) engine3d::P3dObject{};
    Face.tables = new (GetMem(sizeof(engine3d::ObjectTables))) engine3d::ObjectTables{};
    engine3d::LoadP3d(*Face.object, kContainerName, "chrmface.p3d", engine3d::P3dTexture::Read);
    engine3d::InitFaceOrder(*Face.object, *Face.tables);
    FrameBuffer = static_cast<std::uint8_t*>(GetMem(machine::kScreenSize));
    engine3d::BuildSinTables();
    Face.ColourOffset = 0;
    Face.FaceAngle = 0;
    Face.ObjectTexture = TunnelTexture;
    Face.FaceCut = Face.object->faceCount;
}

// The picture around the face goes black, one step every 20 ms; the face's colours stay.
void FadeOutPicture() {
    std::memset(OutPal + 128 * 3, 0, 128 * 3);
    PrepareFadeToTarget();
    for (FadeStepRange = 0; FadeStepRange <= 65; ++FadeStepRange) {
        ApplyFadeRangeNoWait(128, 255, FadeStepRange);
        machine::Delay(20);
    }
}

// The plasma takes the map block; its half of the palette is to fade in as a blue ramp from
// black to (31, 42, 63).
void SetUpPlasma() {
    PlasmaFrame(Plasma, MapBlock);
    GetPalette(0, 128, OutPal);
    for (int i = 128; i < 256; ++i) {
        OutPal[i * 3 + 0] = static_cast<std::uint8_t>((i - 128) >> 2);
        OutPal[i * 3 + 1] = static_cast<std::uint8_t>((i - 128) / 3);
        OutPal[i * 3 + 2] = static_cast<std::uint8_t>((i - 128) >> 1);
    }
    PrepareFadeToTarget();
    FadeStepAll = 0;
    FadeStepRange = 0;
}

// From now on the face wears the plasma.
void TexturePlasmaOnFace() {
    FreeMem(TunnelTexture, kTextureSize);
    Face.ObjectTexture = MapBlock;
    Face.FaceCut = Face.object->faceCount;
}

// The face, drawn 128 colours lower, shows the plasma's blue ramp and turns to a red one while
// the backdrop stays blue. The last pose stays.
void ChangeFaceColour() {
    for (int i = 0; i < 128; ++i) {
        OutPal[i * 3 + 0] = static_cast<std::uint8_t>(i >> 2);
        OutPal[i * 3 + 1] = static_cast<std::uint8_t>(i / 3);
        OutPal[i * 3 + 2] = static_cast<std::uint8_t>(i >> 1);
    }
    SetPalette(0, 128, OutPal);
    for (int i = 0; i < 128; ++i) {
        OutPal[i * 3 + 0] = static_cast<std::uint8_t>(i >> 1);
        OutPal[i * 3 + 1] = static_cast<std::uint8_t>(i >> 2);
        OutPal[i * 3 + 2] = static_cast<std::uint8_t>(i / 3);
    }
    PrepareFadeToTarget();
    Face.ColourOffset = -128;
    for (FadeStepRange = 0; FadeStepRange <= 64; ++FadeStepRange) {
        PlasmaFrame(Plasma, MapBlock);
        ObjectFrame(Face, false, Backdrop::Plasma, MapBlock, FrameBuffer);
        ApplyFadeRangeNoWait(0, 127, FadeStepRange);
        machine::PaceFrame();
    }
}

void FadeToBlack() {
    std::memset(OutPal, 0, sizeof OutPal);
    PrepareFadeToTarget();
    for (FadeStepRange = 0; FadeStepRange <= 64; ++FadeStepRange) {
        ApplyFadeRangeNoWait(0, 255, FadeStepRange);
    }
}

void ReleaseAll() {
    FreeMem(FrameBuffer, machine::kScreenSize);
    FreeMem(Face.tables, sizeof(engine3d::ObjectTables));
    FreeMem(Face.object, sizeof(engine3d::P3dObject));
    FreeMem(MapBlock, kTextureSize);
}

}  // namespace
}  // namespace tunnel

int main() {
    using namespace tunnel;
    InitLibrary();
    PlasmaInit();
    CheckMemory();
    LoadTunnel();
    FlyTunnel();
    ShowTexturePicture();
    LoadFace();
    BuildUpFace(10, 100, Backdrop::Picture);
    FadeOutPicture();
    SetUpPlasma();
    DissolveFace();
    TexturePlasmaOnFace();
    BuildUpFace(20, 50, Backdrop::Plasma);
    ChangeFaceColour();
    FadeToBlack();
    ReleaseAll();
    machine::Terminate(0);
}
