// Every entry of the intro, tunnel, object, overblend, fire and landscape still: its size
// where the format fixes it, the same bytes on a second generation, the picture format the
// part library's loader expects, and ImageMagick reading each picture to the same pixels and
// palette.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support.h"

namespace assets_test {
namespace {

struct EntryCase {
    const char* name;
    std::size_t size;   // 0: set by the art
    int width, height;  // 0: not a picture
};

const EntryCase kEntries[] = {
    {"NAME.PCX", 0, 320, 200},     {"LOGO01.PCX", 0, 320, 200},   {"LOGO03.PCX", 0, 320, 256},
    {"PRESENT.PCX", 0, 320, 256},  {"XCOORD.PCX", 0, 320, 200},   {"YCOORD.PCX", 0, 320, 200},
    {"BRUK2.PCX", 0, 320, 256},    {"CHRMFACE.P3D", 27925, 0, 0}, {"DONUT.P3D", 24197, 0, 0},
    {"TEST1701.PCX", 0, 320, 200}, {"MEMBER.PCX", 0, 320, 200},   {"SMARTY.P3D", 23125, 0, 0},
    {"PLOVIK2.PCX", 0, 320, 200},
};

std::vector<EntryCase> Pictures() {
    std::vector<EntryCase> out;
    for (const EntryCase& c : kEntries)
        if (c.width) out.push_back(c);
    return out;
}

std::string CaseName(const testing::TestParamInfo<EntryCase>& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
}

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryTest : public testing::TestWithParam<EntryCase> {};
class PictureTest : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryTest, SizeAndSameBytesEveryTime) {
    const EntryCase& c = GetParam();
    const assets::Bytes& bytes = Entry(c.name);
    ASSERT_FALSE(bytes.empty());
    if (c.size) {
        EXPECT_EQ(bytes.size(), c.size);
    }
    EXPECT_EQ(Regenerate(c.name), bytes) << "a second generation gives other bytes";
}

TEST_P(PictureTest, LoaderFormat) {
    const EntryCase& c = GetParam();
    const Pcx p = ReadPcx(Entry(c.name));
    EXPECT_EQ(p.manufacturer, 10);
    EXPECT_EQ(p.version, 5);
    EXPECT_EQ(p.encoding, 1);
    EXPECT_EQ(p.bitsPerPixel, 8);
    EXPECT_EQ(p.planes, 1);
    EXPECT_EQ(p.bytesPerLine, 320);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_FALSE(p.endsEarly);
    EXPECT_FALSE(p.runCrossesLine);
    EXPECT_FALSE(p.zeroRun);
    EXPECT_EQ(p.leftover, 0u) << "the image data should end where the palette trailer begins";
    EXPECT_EQ(p.marker, 0x0C);
    // Every stored component is a 6-bit value shifted left by 2, so the DAC gets it exactly.
    for (int i = 0; i < 768; ++i) EXPECT_EQ(p.trailer[i] & 3, 0) << "palette byte " << i;
}

// An independent reader sees the same picture: each pixel's colour is the trailer colour of
// the index that the loader's rule decodes there.
TEST_P(PictureTest, ImageMagickReadsTheSamePicture) {
    const EntryCase& c = GetParam();
    const assets::Bytes& bytes = Entry(c.name);
    const Pcx p = ReadPcx(bytes);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);

    const auto dir =
        std::filesystem::temp_directory_path() / ("assets_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto pcx = dir / c.name, ppm = dir / (std::string(c.name) + ".ppm");
    std::ofstream(pcx, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string command =
        "convert 'pcx:" + pcx.string() + "' -depth 8 'ppm:" + ppm.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    ASSERT_EQ(maxval, 255);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    ASSERT_TRUE(in);
    int wrong = 0;
    for (int i = 0; i < w * h; ++i) {
        const int index = p.pixels[i];
        for (int k = 0; k < 3; ++k) wrong += rgb[3 * i + k] != p.trailer[3 * index + k];
    }
    EXPECT_EQ(wrong, 0) << "components that ImageMagick reads differently";
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, testing::ValuesIn(kEntries), CaseName);
INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, testing::ValuesIn(Pictures()), CaseName);

}  // namespace
}  // namespace assets_test
