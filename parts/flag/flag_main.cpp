// FAHNE: a waving flag with a long text scrolling up through it, until the text has run out or
// a key is pressed; then a fade to black and text mode, the show's end.
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "partlib/partlib.h"
#include "parts/flag/flag.h"
#include "parts/flag/memory_check.h"
#include "parts/flag/scroller.h"

using namespace partlib;

namespace flag {
namespace {

constexpr std::string_view kTextEntry = "DemoTXT.txt";

std::int32_t TextSize;  // the text entry's size in the directory, -1 when it is missing

// Nothing is allocated before this check: too little memory ends the part with code 1.
void CheckMemory() {
    std::int32_t offset = 0;
    FindEntry(kContainerName, kTextEntry, offset, TextSize);
    if (!EnoughMemory(TextSize)) {
        machine::ConsoleWrite("Not enough free memory!\r\n");
        machine::Terminate(1);
    }
}

// The frame, the glyph sheet, the scroll buffer and the text, then the screen and the palette.
// A missing text entry stops the part in LoadEntry, before the mode is set.
void LoadScroller() {
    BuildFlagSinTab();
    FlagFrame = static_cast<std::uint8_t*>(GetMem(machine::kScreenSize));
    GlyphSheet = static_cast<std::uint8_t*>(GetMem(kGlyphSheetSize));
    ScrollSheet = static_cast<std::uint8_t*>(GetMem(machine::kScreenSize));
    ScrollTextSize = TextSize > 0 ? static_cast<std::size_t>(TextSize) : 0;
    ScrollText = static_cast<std::uint8_t*>(GetMem(ScrollTextSize));
    LoadEntry(kContainerName, kTextEntry, ScrollText, ScrollTextSize);
    SetMode13();
    // The picture's top 100 rows; its palette reaches the DAC and is replaced at once.
    LoadPcx(kContainerName, "Font.PCX", 0, 0, kGlyphRows, GlyphSheet, kGlyphSheetSize);
    SetFlagPalette();
}

void BuildFlag() {
    FlagVertex = GetMemArray<FlagPoint>(kVertices);
    FlagRest = GetMemArray<FlagPoint>(kVertices);
    FlagTriangle = GetMemArray<FlagFace>(kTriangles);
    ClearBuffer(ScrollSheet);
    BuildFlagMesh();
    FlagPhase = 0;
    ScrollFine = 0;
    TextPos = 0;
    ExitRequested = false;
}

// Port 64h bit 0: a key is waiting. The key stays in the buffer; the launcher empties it.
void LookForKey() {
    if (machine::InKeyboardStatus() & 1) ExitRequested = true;
}

// One frame: the flag and the text drawn, shown, and the wave and the text moved on. A call of
// its own for each frame: a WebAssembly engine swaps its first, quick code for optimized code
// only at a call, so a frame loop that took this in would run as the quick code to the end.
[[gnu::noinline]] void WaveFrame() {
    LookForKey();
    ClearBuffer(FlagFrame);
    DisplaceFlag();
    LookForKey();
    DrawFlagTriangles();
    BlendScroller();
    ScrollFine = static_cast<std::uint8_t>((ScrollFine + 1) % kCell);
    if (ScrollFine == 0) FeedScrollLine();
    CopyToScreen(FlagFrame);
    FlagPhase = static_cast<std::uint8_t>(FlagPhase + 2);
}

// One frame after another, as fast as they are drawn, until the text has run out or a key
// has been seen.
void WaveFlagUnderText() {
    do {
        WaveFrame();
        machine::PaceFrame();
    } while (!ExitRequested);
}

void ReleaseAll() {
    FreeMemArray(FlagTriangle, kTriangles);
    FreeMemArray(FlagRest, kVertices);
    FreeMemArray(FlagVertex, kVertices);
    FreeMem(ScrollText, ScrollTextSize);
    FreeMem(ScrollSheet, machine::kScreenSize);
    FreeMem(GlyphSheet, kGlyphSheetSize);
    FreeMem(FlagFrame, machine::kScreenSize);
}

}  // namespace
}  // namespace flag

int main() {
    using namespace flag;
    InitLibrary();
    CheckMemory();
    LoadScroller();
    BuildFlag();
    WaveFlagUnderText();
    FadeOut();
    ReleaseAll();
    machine::SetVideoMode(machine::kModeText);
    machine::Terminate(0);
}
