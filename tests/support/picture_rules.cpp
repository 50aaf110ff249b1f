// The PCX loader's rule and the dump's palette, for the tests' references.
#include "tests/support/picture_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

void DecodePcx(const Bytes& pcx, int x, int y, int maxRows, int rowWidth,
               std::span<std::uint8_t> dest) {
    // The size must cover the 128-byte header and the 769-byte palette trailer, which also makes
    // the header reads below valid.
    if (pcx.size() < 128 + 769 || pcx[0] != 10 || pcx[3] != 8) {
        ADD_FAILURE() << "not an 8-bit PCX picture (" << pcx.size() << " bytes)";
        return;
    }
    // The corners are inclusive and stored low byte first: a left edge of 0 and a right edge of
    // 3Fh 01h (319) give a width of 320.
    const int width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
    const int height = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
    const int rows = std::min(maxRows, height);
    int row = y, column = 0, run = 0;
    const auto put = [&](std::uint8_t value) {
        // A pixel beyond the stride or the buffer is dropped but still counted, so the end of the
        // row is found at the same byte.
        const std::size_t at = static_cast<std::size_t>(row) * rowWidth + x + column;
        if (x + column < rowWidth && at < dest.size()) dest[at] = value;
        ++column;
    };
    for (std::size_t i = 128; i < pcx.size() && row < y + rows; ++i) {
        const std::uint8_t b = pcx[i];
        if (run != 0) {
            for (int k = 0; k < run; ++k) put(b);
            run = 0;
        } else if (b >= 0xC0) {
            // A count of zero (C0h) leaves no run pending, so the next byte is read afresh.
            run = b & 0x3F;
        } else {
            put(b);
        }
        // Tested once per input byte, after a whole run has been put, and not per pixel.
        if (column == width) {
            column = 0;
            ++row;
        }
    }
}

Palette PcxPalette(const Bytes& pcx) {
    Palette palette{};
    if (pcx.size() < 769) {
        ADD_FAILURE() << "no room for a palette trailer (" << pcx.size() << " bytes)";
        return palette;
    }
    const std::size_t trailer = pcx.size() - 769;
    EXPECT_EQ(pcx[trailer], 0x0C) << "palette marker";
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(pcx[trailer + 1 + i] >> 2);
    return palette;
}

Bytes DumpPalette(std::span<const std::uint8_t> dac) {
    Bytes out(768);
    // Needs at least 768 entries. The top bits fill the low ones so that the range is full: 63
    // becomes 252 | 3 = 255, and 32 becomes 130.
    for (std::size_t i = 0; i < 768; ++i)
        out[i] = static_cast<std::uint8_t>(dac[i] << 2 | dac[i] >> 4);
    return out;
}

}  // namespace testsupport
