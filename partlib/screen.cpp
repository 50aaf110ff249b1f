// Mode set, retrace wait, frame clears and copies, pixels, DAC palette, fade to black.
#include "partlib/screen.h"

#include <cmath>
#include <cstring>

#include "machine/machine.h"

namespace partlib {

namespace {
constexpr std::size_t kFrameBytes = machine::kScreenSize;  // 320 x 200
constexpr std::size_t kStride = machine::kScreenWidth;
}  // namespace

std::uint8_t QuietLoad = 1;
std::uint8_t SkipPalette = 0;
std::int16_t FadeSteps = 200;
std::uint16_t RowWidth = 320;
std::int32_t EntryEnd = 0;

void InitLibrary() {
    machine::Attach();  // keeps a machine this process already has
    QuietLoad = 1;
    SkipPalette = 0;
    FadeSteps = 200;
    RowWidth = 320;
    EntryEnd = 0;
}

void SetMode13() {
    machine::SetVideoMode(machine::kModeGraphics);
}
void WaitRetrace() {
    machine::WaitRetrace();
}
void ScreenOff() {
    machine::SetDisplayEnabled(false);
}
void ScreenOn() {
    machine::SetDisplayEnabled(true);
}

void ClearScreen() {
    std::memset(machine::VideoMemory(), 0, kFrameBytes);
}
void ClearBuffer(std::uint8_t* buf) {
    std::memset(buf, 0, kFrameBytes);
}
void CopyToScreen(const std::uint8_t* src) {
    std::memcpy(machine::VideoMemory(), src, kFrameBytes);
}
void CopyFromScreen(std::uint8_t* dest) {
    std::memcpy(dest, machine::VideoMemory(), kFrameBytes);
}
void CopyBuffer(const std::uint8_t* src, std::uint8_t* dest) {
    std::memcpy(dest, src, kFrameBytes);
}

void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t color, std::uint8_t* buf) {
    buf[std::size_t{y} * kStride + x] = color;
}
std::uint8_t GetPixel(std::uint16_t x, std::uint16_t y, const std::uint8_t* buf) {
    return buf[std::size_t{y} * kStride + x];
}

// The real routine masks interrupts and pauses briefly after each port write so the DAC keeps
// up; the emulated DAC needs neither.
void SetColor(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    machine::OutDacWriteIndex(index);
    machine::OutDacData(r);
    machine::OutDacData(g);
    machine::OutDacData(b);
}

void GetPalette(std::uint8_t start, std::uint16_t count, std::uint8_t* pal) {
    machine::OutDacReadIndex(start);
    machine::InDacDataBlock(pal, std::size_t{3} * count);
}

void SetPalette(std::uint8_t start, std::uint16_t count, const std::uint8_t* pal) {
    machine::OutDacWriteIndex(start);
    machine::OutDacDataBlock(pal, std::size_t{3} * count);
}

void BlackPalette() {
    for (int i = 0; i < 256; ++i) SetColor(static_cast<std::uint8_t>(i), 0, 0, 0);
}

void FadeOut() {
    std::uint8_t pal[768];
    GetPalette(0, 256, pal);
    const int steps = FadeSteps;
    // c * s / steps in floating point, rounded to nearest with halves to even (the default
    // rounding mode). With no steps at all the one frame is the black one.
    auto scale = [steps](std::uint8_t c, int s) -> std::uint8_t {
        if (steps == 0) return 0;
        return static_cast<std::uint8_t>(std::nearbyint(double(c) * s / steps));
    };
    for (int s = steps; s >= 0; --s) {
        WaitRetrace();
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* c = pal + 3 * i;
            SetColor(static_cast<std::uint8_t>(i), scale(c[0], s), scale(c[1], s), scale(c[2], s));
        }
    }
}

}  // namespace partlib
