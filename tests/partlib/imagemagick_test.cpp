// Interoperability: pictures written by ImageMagick decode to exactly the pixels and palette that
// ImageMagick itself reports for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/machine.h"
#include "partlib/pcx.h"
#include "partlib/screen.h"
#include "tests/partlib/fixture.h"

namespace partlib_test {
namespace {

using namespace partlib;

// A file that cannot be opened gives an empty result, which the caller's size checks then catch.
Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture with smooth gradients, flat bands longer than one run and noise.
void WritePicture(const std::string& name, int width, int height) {
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    // The fixed seed makes the noise the same in every run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t rgb[3];
            // For a width of 320 the thirds are columns 0-105, 106-212 and 213-319. A width below
            // 3 never enters this branch, so the division by width / 3 cannot be by zero.
            if (x < width / 3) {
                rgb[0] = std::uint8_t(x * 255 / (width / 3)), rgb[1] = std::uint8_t(y),
                rgb[2] = 128;
            } else if (x < 2 * width / 3) {
                // Bands are 8 rows high and wrap at 256: rows 56-63 get 7 * 37 = 259, stored as 3.
                // At width 320 a band is 107 pixels wide, more than the 63 that one PCX run can
                // hold.
                const std::uint8_t band = std::uint8_t((y / 8) * 37);
                rgb[0] = band, rgb[1] = std::uint8_t(255 - band), rgb[2] = std::uint8_t(band / 2);
            } else {
                seed = seed * 1103515245u + 12345u;
                // The top byte is taken because the low bits of such a generator repeat after
                // short periods.
                const std::uint8_t v = std::uint8_t(seed >> 24);
                rgb[0] = v, rgb[1] = std::uint8_t((x * y) & 0xFF), rgb[2] = std::uint8_t(255 - v);
            }
            out.write(reinterpret_cast<const char*>(rgb), 3);
        }
    }
}

TEST_F(LibraryTest, DecodesImageMagickPicturesExactly) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    // The 256-row picture is limited to 200 rows, so its last 56 rows must be dropped without
    // disturbing the palette behind them.
    struct Case {
        int width, height;
        std::uint16_t maxRows;
        bool toScreen;
    } cases[] = {{320, 200, 200, false}, {320, 256, 200, true}, {64, 48, 48, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        WritePicture("in.ppm", c.width, c.height);
        // Reducing to 256 colours may change pixels, so the reference is read back from out.pcx
        // and not taken from in.ppm.
        ASSERT_EQ(std::system("convert in.ppm -type Palette -colors 256 PCX:out.pcx && "
                              "convert out.pcx -depth 8 rgb:out.rgb"),
                  0);
        const Bytes pcx = ReadFile("out.pcx");
        const Bytes rgb = ReadFile("out.rgb");
        // What the show's pictures are: 8 bits per pixel, one plane, width bytes per line.
        ASSERT_GT(pcx.size(), 128u + 769u);
        ASSERT_EQ(pcx[0], 10);
        ASSERT_EQ(pcx[3], 8);
        ASSERT_EQ(pcx[65], 1);
        ASSERT_EQ(pcx[66] | pcx[67] << 8, c.width);
        // The trailer is the last 769 bytes: the marker, then 256 colour triples.
        ASSERT_EQ(pcx[pcx.size() - 769], 0x0C);
        ASSERT_EQ(rgb.size(), std::size_t(3 * c.width * c.height));
        const std::uint8_t* trailer = &pcx[pcx.size() - 768];

        // The entry in front puts the picture at offset 100, so the loader has to honour the
        // directory's offset.
        WriteContainer("ZORVEN.EXE", {{"KELPRUN.EXE", Bytes(100, 0)}, {"IM.PCX", pcx}});
        const std::size_t size = std::size_t(c.width) * c.height;
        Bytes buffer(size, 0xEE);
        const std::uint8_t* pixels = buffer.data();
        if (c.toScreen) {
            LoadPcxToScreen("ZORVEN.EXE", "im.pcx", 0, 0, c.maxRows);
            pixels = machine::VideoMemory();
        } else {
            // Rows are then packed without gaps in the buffer, which lets the loop below use p for
            // both the pixels and the reference. On the screen the same holds because that picture
            // is 320 wide.
            RowWidth = std::uint16_t(c.width);
            LoadPcx("ZORVEN.EXE", "im.pcx", 0, 0, c.maxRows, buffer.data(), size);
        }
        const auto& dac = machine::State().pc.dac.reg;
        for (int i = 0; i < 256; ++i) {
            // The DAC has 6 bits per component, so 255 becomes 63 and 128 becomes 32.
            for (int k = 0; k < 3; ++k) ASSERT_EQ(dac[i][k], trailer[3 * i + k] >> 2) << i;
        }
        for (std::size_t p = 0; p < std::size_t(c.width) * c.maxRows; ++p) {
            const std::uint8_t index = pixels[p];
            for (int k = 0; k < 3; ++k) {
                // ImageMagick reports colours and not indices, so the decoded index is looked up
                // in the file's palette first and then in the DAC.
                ASSERT_EQ(trailer[3 * index + k], rgb[3 * p + k]) << "pixel " << p;
                ASSERT_EQ(dac[index][k], rgb[3 * p + k] >> 2) << "pixel " << p;
            }
        }
    }
}

}  // namespace
}  // namespace partlib_test
