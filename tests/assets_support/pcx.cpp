// The strict PCX reading and the loader's format check.
#include "tests/assets_support/pcx.h"

#include <gtest/gtest.h>

namespace assets_test {

// Decodes a PCX entry in file order (header, scan lines, palette trailer) and records oddities in
// the result instead of failing. When data runs out it returns at once, leaving the trailer fields
// at their defaults. ExpectLoaderFormat later turns the recorded facts into test failures.
Pcx ReadPcx(const assets::Bytes& bytes) {
    Pcx p;
    if (bytes.size() < 128 + 769) {
        p.dataEndsEarly = true;
        return p;
    }
    auto word = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    p.manufacturer = bytes[0];
    p.version = bytes[1];
    p.encoding = bytes[2];
    p.bitsPerPixel = bytes[3];
    // The window's corners are inclusive: left 0 and right 319 give a width of 320.
    p.width = word(8) - word(4) + 1;
    p.height = word(10) - word(6) + 1;
    p.planes = bytes[65];
    p.bytesPerLine = word(66);

    // Scan lines top to bottom; C0h-FFh is a run of (low 6 bits) copies of the next byte.
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0);
    // The trailer is one marker byte and 768 palette bytes. The size check above guarantees
    // dataEnd is at least 128.
    const std::size_t dataEnd = bytes.size() - 769;
    std::size_t at = 128;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width;) {
            if (at >= dataEnd) {
                p.dataEndsEarly = true;
                return p;
            }
            int count = 1, value = bytes[at++];
            // C5h 07h gives five pixels of 7; a single pixel of C0h or more must itself be written
            // as a run, C1h first.
            if (value >= 0xC0) {
                count = value & 0x3F;
                p.zeroRun |= count == 0;
                if (at >= dataEnd) {
                    p.dataEndsEarly = true;
                    return p;
                }
                value = bytes[at++];
            }
            // Must be noted before the loop clips the run: at x 318 of 320, a count of 5 writes
            // two pixels and drops three.
            p.runCrossesLine |= x + count > p.width;
            for (int k = 0; k < count && x < p.width; ++k)
                p.pixels[static_cast<std::size_t>(y) * p.width + x++] =
                    static_cast<std::uint8_t>(value);
        }
    }
    // Cannot wrap below zero, because each read first checks that at is before dataEnd.
    p.bytesBeforeTrailer = dataEnd - at;
    p.paletteMarker = bytes[dataEnd];
    for (int i = 0; i < 768; ++i) p.trailer[i] = bytes[dataEnd + 1 + i];
    for (int i = 0; i < 256; ++i)
        p.palette[i] = {p.trailer[3 * i] >> 2, p.trailer[3 * i + 1] >> 2,
                        p.trailer[3 * i + 2] >> 2};
    return p;
}

void ExpectLoaderFormat(const Pcx& p, int width, int height) {
    EXPECT_EQ(p.manufacturer, 10);
    EXPECT_EQ(p.version, 5);
    EXPECT_EQ(p.encoding, 1);
    EXPECT_EQ(p.bitsPerPixel, 8);
    EXPECT_EQ(p.planes, 1);
    EXPECT_EQ(p.bytesPerLine, 320);
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
    EXPECT_FALSE(p.dataEndsEarly);
    EXPECT_FALSE(p.runCrossesLine);
    EXPECT_FALSE(p.zeroRun);
    EXPECT_EQ(p.bytesBeforeTrailer, 0u)
        << "the image data should end where the palette trailer begins";
    EXPECT_EQ(p.paletteMarker, 0x0C);
    // Every stored component is a 6-bit value shifted left by 2, so the DAC gets it exactly.
    for (int i = 0; i < 768; ++i) EXPECT_EQ(p.trailer[i] & 3, 0) << "palette byte " << i;
}

}  // namespace assets_test
