// FIRE7: the member picture shown hugely stretched behind a blanked display, zoomed out until
// its top 100 rows fill the screen, recoloured as fire, and then burnt by an upward blur drawn
// straight into video memory.
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/fire/fire_effects.h"

using namespace partlib;

namespace fire {
namespace {

constexpr std::uint8_t kMaxScanLine = 9;  // CRTC register index
constexpr int kFireSteps = 101;
// The original paused with 10,011,001 passes of an empty counting loop, about a second on the
// machines it was made for; a fixed second keeps the pause the same on every machine.
constexpr unsigned kPauseMs = 1000;

std::uint16_t FrameCounter;

void WriteMaxScanLine(std::uint8_t value) {
    machine::OutCrtcIndex(kMaxScanLine);
    machine::OutCrtcData(value);
}

// Mode 13h, the picture loaded behind a blank display with each pixel row 21 scan lines high,
// then shown in the fire palette.
void ShowStretchedPicture() {
    machine::SetVideoMode(0x13);
    machine::OutCrtcIndex(kMaxScanLine);
    const std::uint8_t kept = machine::InCrtcData() & 0xE0;  // bits 5-7 stay as they are
    machine::OutCrtcData(static_cast<std::uint8_t>(kept | 3));
    ScreenOff();
    WriteMaxScanLine(20);
    LoadPcxToScreen(kContainerName, "member.pcx", 0, 0, 200);
    ScreenOn();
    SetFirePalette();
}

// 18 frames: the rows shrink from 21 scan lines to 4, so that rows 0..99 fill the display.
// A whole value in the register clears bits 5-7, which shows nothing in mode 13h.
void ZoomOut() {
    for (int v = 20; v >= 3; --v) {
        WaitRetrace();
        WriteMaxScanLine(static_cast<std::uint8_t>(v));
    }
}

// As fast as the machine draws: each step is one paced frame.
void BurnPicture() {
    FrameCounter = 0;
    for (int i = 0; i < kFireSteps; ++i) {
        FireStep(FrameCounter, machine::VideoMemory());
        machine::PaceFrame();
    }
}

}  // namespace
}  // namespace fire

int main() {
    using namespace fire;
    InitLibrary();
    ShowStretchedPicture();
    ZoomOut();
    machine::Delay(kPauseMs);
    BurnPicture();
    // The register keeps 3 scan lines per row; the next part's mode set brings the normal
    // display back.
    machine::Terminate(0);
}
