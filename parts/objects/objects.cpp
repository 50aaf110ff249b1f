// The 3D object parts' start-up, scenes and palette work; both scene lists live here.
#include "parts/objects/objects.h"

#include "engine3d/trig.h"
#include "machine/machine.h"
#include "partlib/partlib.h"

namespace objects {

using namespace partlib;
using engine3d::GouraudVariant;
using engine3d::ObjectFrameParams;
using engine3d::RotationMode;

engine3d::P3dObject Object;
engine3d::ObjectTables Tables;
std::uint8_t* FrameBuffer = nullptr;
std::uint16_t ObjectAngle = 0;
std::int16_t FadeStep = 0;

namespace {

// Rendering parameters of the scenes.
constexpr ObjectFrameParams kSolid{RotationMode::Standard, 8, 255, GouraudVariant::Plain};
constexpr ObjectFrameParams kSheared{RotationMode::Sheared, 8, 255, GouraudVariant::Plain};
constexpr ObjectFrameParams kShearedClipped{RotationMode::Sheared, 8, 255, GouraudVariant::Clip};
constexpr ObjectFrameParams kGlowing{RotationMode::Standard, 1, 32, GouraudVariant::Add};
constexpr ObjectFrameParams kTrails{RotationMode::Standard, 8, 16, GouraudVariant::Add};

enum class Preparation { Clear, Decay };

void StartUp(std::string_view containerName, std::string_view objectName) {
    machine::TextClear();
    engine3d::LoadP3d(Object, containerName, objectName);
    engine3d::InitFaceOrder(Object, Tables);
    SetMode13();
    FrameBuffer = GetMemArray<std::uint8_t>(machine::kScreenSize);
    engine3d::BuildSinTables();
    SetObjectPalette();
    ObjectAngle = 0;  // the object offset (0, 0, 305) is the engine's
    // The ramp just set becomes the target of a fade in from white.
    GetPalette(0, 256, OutPal);
    SetAllWhite();
    PrepareFadeToTarget();
    FadeStep = 0;
}

void End() {
    FreeMemArray(FrameBuffer, machine::kScreenSize);
    FrameBuffer = nullptr;
}

// One frame: prepare the buffer, draw the object, show it, turn on by 4 degrees. A call of its
// own: a WebAssembly engine swaps its first, quick code for optimized code only at a call.
[[gnu::noinline]] void DrawFrame(const ObjectFrameParams& params,
                                 Preparation preparation = Preparation::Clear) {
    if (preparation == Preparation::Clear) {
        ClearBuffer(FrameBuffer);
    } else {
        DecayFrameBuffer(FrameBuffer);
    }
    engine3d::RenderObjectFrame(Object, Tables, ObjectAngle, params, FrameBuffer);
    CopyToScreen(FrameBuffer);
    ObjectAngle = static_cast<std::uint16_t>(ObjectAngle + 4);
    if (ObjectAngle == 360) ObjectAngle = 0;
}

// Frames whose palette step waits for the retrace; the fade runs from white to OutPal in steps
// of 2 (0, 2, ..., 64: 33 frames).
void FadeInFrames(const ObjectFrameParams& params) {
    do {
        DrawFrame(params);
        ApplyFadeRange(0, 255, FadeStep);
        FadeStep = static_cast<std::int16_t>(FadeStep + 2);
    } while (FadeStep <= 64);
}

// Frames that nothing else paces.
void UnpacedFrames(const ObjectFrameParams& params, int frames) {
    for (int i = 0; i < frames; ++i) {
        DrawFrame(params);
        machine::PaceFrame();
    }
}

// The white flash: the palette on the DAC becomes the target, the screen jumps to white.
void FlashToWhite() {
    GetPalette(0, 256, OutPal);
    SetAllWhite();
    PrepareFadeToTarget();
    FadeStep = 0;
}

// --- 3DENG5 ----------------------------------------------------------------------------------

void TorusFadesIn() {
    FadeInFrames(kSolid);
}  // 33 frames
void TorusTurns() {
    UnpacedFrames(kSolid, 50);
}  // 50 frames
void ShearedTorusFadesIn() {
    FadeInFrames(kSheared);
}  // 33 frames
void ShearedTorusTurns() {
    UnpacedFrames(kShearedClipped, 60);
}  // 60 frames, leaves the screen

// --- SMARTY3D --------------------------------------------------------------------------------

// 70 frames of overlapping faces adding up; the palette settles in the first 33.
void GlowingObject() {
    do {
        DrawFrame(kGlowing);
        if (FadeStep < 65) {
            ApplyFadeRange(0, 255, FadeStep);
        } else {
            machine::PaceFrame();
        }
        FadeStep = static_cast<std::int16_t>(FadeStep + 2);
    } while (FadeStep != 140);
}

void SolidObjectFadesIn() {
    FadeInFrames(kSolid);
}  // 33 frames
void SolidObjectTurns() {
    UnpacedFrames(kSolid, 100);
}  // 100 frames

// 65 frames: the buffer keeps the earlier frames, dimmed, while the palette goes to black.
void ObjectTrailsFadeOut() {
    for (int i = 0; i < 768; ++i) OutPal[i] = 0;
    PrepareFadeToTarget();
    FadeStep = 0;
    do {
        DrawFrame(kTrails, Preparation::Decay);
        ApplyFadeRange(0, 255, FadeStep);
        FadeStep = static_cast<std::int16_t>(FadeStep + 1);
    } while (FadeStep <= 64);
}

}  // namespace

void SetObjectPalette() {
    for (int i = 0; i < 256; ++i) {
        SetColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 4),
                 static_cast<std::uint8_t>(i / 6), 0);
    }
    for (int j = 0; j < 16; ++j) {
        SetColor(static_cast<std::uint8_t>(240 + j), static_cast<std::uint8_t>(58 + j / 3),
                 static_cast<std::uint8_t>(40 + j / 2), static_cast<std::uint8_t>(2 * j));
    }
}

void DecayFrameBuffer(std::uint8_t* buf) {
    for (std::size_t i = 0; i < machine::kScreenSize; ++i) {
        buf[i] = static_cast<std::uint8_t>(buf[i] < 20 ? 0 : buf[i] - 20);
    }
}

void PlayDonutShow() {
    StartUp(kContainerName, "donut.p3d");
    TorusFadesIn();
    TorusTurns();
    FadeOut();
    // Back to white and in again: OutPal still holds the ramp the first fade reached.
    SetAllWhite();
    PrepareFadeToTarget();
    FadeStep = 0;
    ShearedTorusFadesIn();
    ShearedTorusTurns();
    FadeOut();
    End();
}

void PlaySmartyShow() {
    StartUp(kContainerName, "smarty.p3d");
    GlowingObject();
    FlashToWhite();
    SolidObjectFadesIn();
    SolidObjectTurns();
    ObjectTrailsFadeOut();
    End();
}

}  // namespace objects
