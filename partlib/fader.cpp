// The palette fader: linear steps from the captured DAC palette towards a target.
#include "partlib/fader.h"

#include <cmath>

#include "partlib/screen.h"

namespace partlib {

std::uint8_t BasePal[768];
std::uint8_t OutPal[768];
double PalDelta[256][3];

namespace {

void Apply(std::uint8_t first, std::uint8_t last, std::int16_t step, bool waitRetrace) {
    for (int i = first; i <= last; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Every delta is a multiple of 1/64, so the product is exact and Trunc is the
            // integer step * (target - base) / 64 truncated toward zero. Stored as a byte.
            const double moved = std::trunc(step * PalDelta[i][k]);
            OutPal[3 * i + k] =
                static_cast<std::uint8_t>(BasePal[3 * i + k] + static_cast<int>(moved));
        }
    }
    if (waitRetrace) WaitRetrace();
    SetPalette(0, 256, OutPal);
}

}  // namespace

void PrepareFadeToTarget() {
    GetPalette(0, 256, BasePal);
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) {
            PalDelta[i][k] = (OutPal[3 * i + k] - BasePal[3 * i + k]) / 64.0;
        }
    }
}

void PrepareFadeToColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    GetPalette(0, 256, BasePal);
    const std::uint8_t target[3] = {r, g, b};
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) PalDelta[i][k] = (target[k] - BasePal[3 * i + k]) / 64.0;
    }
}

void ApplyFadeRange(std::uint8_t first, std::uint8_t last, std::int16_t step) {
    Apply(first, last, step, true);
}
void ApplyFadeRangeNoWait(std::uint8_t first, std::uint8_t last, std::int16_t step) {
    Apply(first, last, step, false);
}
void ApplyFadeAll(std::int16_t step) {
    Apply(0, 255, step, false);
}

void SetAllWhite() {
    for (int i = 0; i < 256; ++i) SetColor(static_cast<std::uint8_t>(i), 63, 63, 63);
}

}  // namespace partlib
