// The part library's picture and palette rules written plainly for the tests' references: the
// PCX loader, the stepped fader and the fade to black, and the DAC as a frame dump writes it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;
using Palette = std::array<std::uint8_t, 768>;  // 256 registers of 6-bit R, G, B

// A picture decoded by the loader's rule into `dest` at column x and row y on, `rowWidth` the
// stride and the clip of the column, at most `maxRows` rows: a byte C0h and above is a run of
// its low six bits times the next byte, any other byte one pixel; the column returns to 0 only
// when it equals the width, and bytes after the last row are never looked at. Fails the test
// and leaves `dest` alone when the entry is not an 8-bit PCX.
void DecodePcx(const Bytes& pcx, int x, int y, int maxRows, int rowWidth,
               std::span<std::uint8_t> dest);

// The palette trailer (the entry's last 769 bytes: 0Ch and 256 x RGB) shifted down to 6 bits, as
// the loader sends it to the DAC. Fails the test when the marker is not 0Ch.
Palette PcxPalette(const Bytes& pcx);

// The DAC as a dump writes it: each 6-bit value v as (v << 2) | (v >> 4).
Bytes DumpPalette(std::span<const std::uint8_t> dac);

// Step s of the fader from `base` to `target`: base + s * (target - base) / 64 per component,
// the division truncating toward zero. P is any 768-byte palette (an array or a vector).
template <typename P>
P FadeStep(const P& base, const P& target, int s) {
    P out = base;
    for (std::size_t k = 0; k < 768; ++k)
        out[k] = static_cast<std::uint8_t>(base[k] + s * (target[k] - base[k]) / 64);
    return out;
}

// Step s (200 down to 0) of the fade to black: round(c * s / 200) per component, halves to even.
template <typename P>
P FadeOutStep(const P& palette, int s) {
    P out = palette;
    for (std::size_t k = 0; k < 768; ++k) {
        out[k] =
            static_cast<std::uint8_t>(std::nearbyint(palette[k] * static_cast<double>(s) / 200.0));
    }
    return out;
}

// The fader as a part drives it: preparing captures the DAC as the base (and the target, `out`
// until the first step, or one colour); step s gives registers first..last the fader's step s
// from the base to the target; the others keep what they hold.
struct Fader {
    Palette base{};
    Palette out{};
    Palette target{};

    void PrepareToTarget(const Palette& dac) {
        base = dac;
        target = out;
    }
    void PrepareToColour(const Palette& dac, int r, int g, int b) {
        base = dac;
        for (int i = 0; i < 256; ++i) {
            target[3 * i] = static_cast<std::uint8_t>(r);
            target[3 * i + 1] = static_cast<std::uint8_t>(g);
            target[3 * i + 2] = static_cast<std::uint8_t>(b);
        }
    }
    void Step(int first, int last, int s) {
        const Palette stepped = FadeStep(base, target, s);
        for (int i = first * 3; i <= last * 3 + 2; ++i) out[i] = stepped[i];
    }
};

}  // namespace testsupport
