// The overblend part's start-up, its six scenes and its end.
#include "parts/overblend/overblend.h"

#include <cstring>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/overblend/blend.h"

namespace overblend {

using namespace partlib;

std::uint8_t* MaskBuffer = nullptr;
std::uint8_t* PictureBuffer = nullptr;
std::uint8_t* FrameBuffer = nullptr;
std::uint8_t OrbitB = 0;
std::uint16_t OrbitC = 0;
std::int16_t FadeStep = 0;

namespace {

void Frame(BlendOffsets offsets) {
    BlendFrame(MaskBuffer, PictureBuffer, FrameBuffer, offsets);
}

// The offsets of the last two scenes: the stamped copy swings twice as far sideways, at c's
// pace, as the added one does, which circles at b's.
BlendOffsets OrbitOffsets() {
    const std::uint8_t c = static_cast<std::uint8_t>(OrbitC);
    return {static_cast<std::uint16_t>(2 * OrbitSin[c]), OrbitCos[OrbitB], OrbitCos[OrbitB],
            OrbitSin[OrbitB]};
}

void AdvanceOrbit() {
    OrbitB = static_cast<std::uint8_t>(OrbitB + 6);
    OrbitC = static_cast<std::uint16_t>(OrbitC + 3);
}

void StartUp() {
    SetMode13();
    MaskBuffer = GetMemArray<std::uint8_t>(kFrameBytes);
    PictureBuffer = GetMemArray<std::uint8_t>(kFrameBytes);
    FrameBuffer = GetMemArray<std::uint8_t>(kFrameBytes);
    SetBlockPalette();
    SkipPalette = 1;
    // The container in the letter case this part writes it, which a run-time error shows; the
    // file layer finds kContainerName under it.
    LoadPcx("Zorven.EXE", "plovik2.pcx", 0, 0, 200, MaskBuffer, kFrameBytes);
    CopyToScreen(MaskBuffer);  // values 0..15: block 0, black
    CopyBuffer(MaskBuffer, PictureBuffer);
    ClearBuffer(FrameBuffer);
    BuildOrbitTables();
    for (std::uint16_t y = 0; y < kHeight; ++y) {
        for (std::uint16_t x = 0; x < kWidth; ++x) {
            PutPixel(x, y, static_cast<std::uint8_t>(GetPixel(x, y, MaskBuffer) * 16), MaskBuffer);
        }
    }
}

// Both copies in place: each pixel v shows register 17v, the picture in its block colours.
void PictureInItsColours() {
    for (int i = 0; i < 31; ++i) {
        Frame({0, 0, 0, 0});
        machine::PaceFrame();
    }
}

// The added copy steps aside by (2, 1).
void CopyStepsAside() {
    for (int i = 0; i < 21; ++i) {
        Frame({0, 0, 2, 1});
        machine::PaceFrame();
    }
}

// The added copy circles with radius 20 around (20, 20), from b = 160, a 64th of a turn a
// frame.
void CopyCircles() {
    OrbitB = 160;
    for (int i = 0; i < 101; ++i) {
        Frame({0, 0, OrbitCos[OrbitB], OrbitSin[OrbitB]});
        OrbitB = static_cast<std::uint8_t>(OrbitB + 4);
        machine::PaceFrame();
    }
}

// The screen flashes white and settles into the gradients in steps of 3 (0, 3, ..., 63: the
// palette stops within one unit of them) while both copies orbit.
void FlashAndOrbit() {
    GetPalette(0, 256, OutPal);
    SetAllWhite();
    PrepareFadeToTarget();
    FadeStep = 0;
    OrbitC = 160;
    for (int i = 0; i < 201; ++i) {
        const bool fading = FadeStep <= 64;
        if (fading) {
            ApplyFadeRange(0, 255, FadeStep);
            FadeStep = static_cast<std::int16_t>(FadeStep + 3);
        }
        Frame(OrbitOffsets());
        AdvanceOrbit();
        if (!fading) machine::PaceFrame();
    }
}

// The orbit goes on while every register fades to pink, one step a frame.
void OrbitIntoPink() {
    FadeStep = 0;
    for (int i = 0; i < 256; ++i) {
        OutPal[3 * i] = 63;
        OutPal[3 * i + 1] = 30;
        OutPal[3 * i + 2] = 63;
    }
    PrepareFadeToTarget();
    for (int i = 0; i < 65; ++i) {
        Frame(OrbitOffsets());
        AdvanceOrbit();
        ApplyFadeRange(0, 255, FadeStep);
        FadeStep = static_cast<std::int16_t>(FadeStep + 1);
    }
}

// Pink to black in 65 retraces; nothing is drawn.
void FadeToBlack() {
    std::memset(OutPal, 0, sizeof OutPal);
    PrepareFadeToTarget();
    for (FadeStep = 0; FadeStep <= 64; ++FadeStep) ApplyFadeRange(0, 255, FadeStep);
}

void End() {
    ClearScreen();
    FreeMemArray(FrameBuffer, kFrameBytes);
    FreeMemArray(PictureBuffer, kFrameBytes);
    FreeMemArray(MaskBuffer, kFrameBytes);
    FrameBuffer = PictureBuffer = MaskBuffer = nullptr;
}

}  // namespace

void PlayOverblendShow() {
    StartUp();
    PictureInItsColours();
    CopyStepsAside();
    CopyCircles();
    FlashAndOrbit();
    OrbitIntoPink();
    FadeToBlack();
    End();
}

}  // namespace overblend
