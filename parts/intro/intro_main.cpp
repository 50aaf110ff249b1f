// ANFANG: a picture flashing up from white, a logo turning and zooming over a plasma tile that
// fades in from white and back out, then two more pictures.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/intro/intro_motion.h"
#include "parts/intro/intro_tables.h"
#include "parts/intro/plasma_tile.h"
#include "parts/intro/rotozoom.h"

using namespace partlib;

namespace intro {
namespace {

// The container in the letter case the intro writes it, which a run-time error shows; the file
// layer finds partlib::kContainerName under it.
constexpr std::string_view kContainer = "ZORVEN.exe";
constexpr std::size_t kTextureSize = 256 * 256;

std::uint8_t* LogoImage;  // the pictures' load buffer, then the logo texture (stride 256)
std::uint8_t* FrameBuffer;
std::uint8_t* TileTexture;  // the plasma tile in its top-left 64 x 64 bytes
IntroMotion Motion;
std::int16_t FadeStep;

// One full fade of the palette in 65 steps towards OutPal, each step after a retrace and
// followed by a 10 ms pause.
void FadeWithPauses() {
    PrepareFadeToTarget();
    for (FadeStep = 0; FadeStep <= 64; ++FadeStep) {
        ApplyFadeRange(0, 255, FadeStep);
        machine::Delay(10);
    }
}

// A picture flashes up from white, stays five seconds and fades to black.
void ShowPicture(std::string_view name) {
    RowWidth = 320;
    LoadPcx(kContainer, name, 0, 0, 200, LogoImage, kTextureSize);
    GetPalette(0, 256, OutPal);
    SetAllWhite();
    CopyToScreen(LogoImage);
    FadeWithPauses();
    machine::Delay(5000);
    std::memset(OutPal, 0, sizeof OutPal);
    FadeWithPauses();
    ClearScreen();
}

// One frame of the logo scenes: the tile covers the frame, the logo goes over it (its colour 0
// shows the tile).
void IntroFrame() {
    UpdatePlasmaTile(Motion.phases, TileTexture);
    ClearBuffer(FrameBuffer);
    DrawRotozoom(RotozoomMode::Tile, TileTexture, Motion.angle, Motion.Zp,
                 static_cast<std::uint16_t>(64 - 7500), 25000, FrameBuffer);
    DrawRotozoom(RotozoomMode::Full, LogoImage, static_cast<std::uint16_t>(256 - Motion.angle),
                 Motion.Zl, 64, 20000, FrameBuffer);
    CopyToScreen(FrameBuffer);
    AdvanceIntroMotion(Motion);
}

// 33 frames, one fade step of 2 each, every step after a retrace.
void LogoScene() {
    PrepareFadeToTarget();
    FadeStep = 0;
    do {
        IntroFrame();
        ApplyFadeRange(0, 255, FadeStep);
        FadeStep = static_cast<std::int16_t>(FadeStep + 2);
    } while (FadeStep < 65);
}

void LogoFadesIn() {
    GetPalette(0, 256, OutPal);
    SetAllWhite();
    LogoScene();
}

void LogoHolds() {
    for (int frame = 0; frame < 140; ++frame) {
        IntroFrame();
        machine::PaceFrame();
    }
}

void LogoFadesToWhite() {
    std::memset(OutPal, 63, sizeof OutPal);
    LogoScene();
}

}  // namespace
}  // namespace intro

int main() {
    using namespace intro;
    InitLibrary();
    LogoImage = static_cast<std::uint8_t*>(GetMem(kTextureSize));
    FrameBuffer = static_cast<std::uint8_t*>(GetMem(machine::kScreenSize));
    TileTexture = static_cast<std::uint8_t*>(GetMem(kTextureSize));
    BuildZoomTables();
    SetMode13();
    std::memset(LogoImage, 0, kTextureSize);
    std::memset(FrameBuffer, 0, machine::kScreenSize);
    std::memset(TileTexture, 0, kTextureSize);
    machine::Delay(2000);

    ShowPicture("logo01.pcx");

    RowWidth = 256;
    LoadPcx(kContainer, "logo03.pcx", 0, 0, 256, LogoImage, kTextureSize);
    for (int i = 0; i < 16; ++i) {
        // A blue ramp for the tile's colours 240..255.
        SetColor(static_cast<std::uint8_t>(240 + i), static_cast<std::uint8_t>(i),
                 static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(4 * i));
    }
    BuildWaveTables();
    Motion = IntroMotion{};

    LogoFadesIn();
    LogoHolds();
    LogoFadesToWhite();

    ShowPicture("present.pcx");
    ShowPicture("name.pcx");

    FreeMem(TileTexture, kTextureSize);
    FreeMem(FrameBuffer, machine::kScreenSize);
    FreeMem(LogoImage, kTextureSize);
    machine::Terminate(0);
}
