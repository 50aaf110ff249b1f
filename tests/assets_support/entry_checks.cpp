// The per-entry and per-picture checks shared by the asset test groups.
#include "tests/assets_support/entry_checks.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/assets_support/entries.h"
#include "tests/assets_support/pcx.h"

namespace assets_test {

// Checks table entries for size and repeatable generation, and decodes the pictures among them in
// two independent ways. Pictures narrows a table to its picture cases and CaseName derives their
// test names. The picture tests read the cached entry through ReadPcx; one checks the format,
// while the other sends the same bytes through ReadWithImageMagick and compares colours pixel by
// pixel.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<EntryCase> Pictures(std::span<const EntryCase> entries) {
    std::vector<EntryCase> out;
    for (const EntryCase& c : entries)
        if (c.width) out.push_back(c);
    return out;
}

std::string CaseName(const testing::TestParamInfo<EntryCase>& info) {
    std::string n = info.param.name;
    // GoogleTest allows only letters, digits and underscores in a parameterised test's name, so
    // the dot has to go.
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
}

ImageMagickPicture ReadWithImageMagick(const assets::Bytes& bytes, std::string_view name) {
    ImageMagickPicture out;
    // The process id keeps test processes running at the same time out of each other's files,
    // which matters because the whole directory is removed at the end.
    const auto dir =
        std::filesystem::temp_directory_path() / ("assets_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto pcx = dir / name, ppm = dir / (std::string(name) + ".ppm");
    std::ofstream(pcx, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The pcx: prefix makes ImageMagick take its PCX reader whatever the name says.
    const std::string command =
        "convert 'pcx:" + pcx.string() + "' -depth 8 'ppm:" + ppm.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        out.error = "failed: " + command;
    } else {
        std::ifstream in(ppm, std::ios::binary);
        std::string magic;
        int maxval = 0;
        in >> magic >> out.width >> out.height >> maxval;
        // Exactly one whitespace byte separates the PPM header from the pixels. Skipping
        // whitespace in general would also swallow leading pixel bytes such as 0Ah or 20h.
        in.get();
        if (magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) {
            out.error = "not an 8-bit binary PPM: " + magic + " maxval " + std::to_string(maxval);
        } else {
            out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
            in.read(reinterpret_cast<char*>(out.rgb.data()),
                    static_cast<std::streamsize>(out.rgb.size()));
            if (in.gcount() != static_cast<std::streamsize>(out.rgb.size()))
                out.error = "the PPM ends before its last pixel";
        }
    }
    std::filesystem::remove_all(dir);
    return out;
}

TEST_P(EntryTest, SizeAndSameBytesEveryTime) {
    const EntryCase& c = GetParam();
    const assets::Bytes& bytes = Entry(c.name);
    ASSERT_FALSE(bytes.empty());
    if (c.size) {
        EXPECT_EQ(bytes.size(), c.size);
    }
    // Entry returns the cached bytes while Regenerate runs the generator again, so two separate
    // runs are compared.
    EXPECT_EQ(Regenerate(c.name), bytes) << "a second generation gives other bytes";
}

TEST_P(PictureTest, LoaderFormat) {
    const EntryCase& c = GetParam();
    ExpectLoaderFormat(ReadPcx(Entry(c.name)), c.width, c.height);
}

// An independent reader sees the same picture: each pixel's colour is the trailer colour of
// the index that the loader's rule decodes there.
TEST_P(PictureTest, ImageMagickReadsTheSamePicture) {
    const EntryCase& c = GetParam();
    const assets::Bytes& bytes = Entry(c.name);
    const Pcx p = ReadPcx(bytes);
    // These must stop the test on a mismatch: the loop below indexes both pixel buffers by the
    // expected size.
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    const ImageMagickPicture im = ReadWithImageMagick(bytes, c.name);
    ASSERT_EQ(im.error, "");
    ASSERT_EQ(im.width, c.width);
    ASSERT_EQ(im.height, c.height);
    int wrong = 0;
    for (int i = 0; i < c.width * c.height; ++i) {
        const int index = p.pixels[i];
        // Compares against the stored 8-bit trailer, not the 6-bit palette, so the low two bits
        // count too.
        for (int k = 0; k < 3; ++k) wrong += im.rgb[3 * i + k] != p.trailer[3 * index + k];
    }
    EXPECT_EQ(wrong, 0) << "components that ImageMagick reads differently";
}

}  // namespace assets_test
