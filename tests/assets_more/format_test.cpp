// Every entry of the landscape, member-list and flag parts: its size, its picture format, the
// same bytes on a second generation, and ImageMagick reading each picture to the same pixels
// and palette.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "entries.h"

namespace assets_more {
namespace {

struct EntryCase {
    const char* name;
    std::size_t size;  // 0: set by the art
    int width, height; // 0: not a picture
};

const EntryCase kEntries[] = {
    {"SUN.PCX", 0, 320, 200},      {"LANDSCP.PCX", 0, 320, 200}, {"LANDSCP2.PCX", 0, 320, 200},
    {"LAND.MOV", 1136, 0, 0},      {"LOGO04.PCX", 0, 320, 200},  {"LOGO05.PCX", 0, 320, 200},
    {"PATTERN.PCX", 0, 320, 256},  {"NORMAL.FNT", 760, 0, 0},    {"TEST.001", 6000, 0, 0},
    {"TEST.002", 6600, 0, 0},      {"TEST.003", 8400, 0, 0},     {"TEST.004", 5400, 0, 0},
    {"TEST.005", 7200, 0, 0},      {"TEST.006", 2400, 0, 0},     {"TEST.007", 9600, 0, 0},
    {"FONT.PCX", 0, 320, 200},     {"DEMOTXT.TXT", 7021, 0, 0},
};

class EntryTest : public testing::TestWithParam<EntryCase> {};
// A suite of its own over the same parameter type, so that it can be instantiated with the picture
// rows alone.
class PictureTest : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryTest, SizeAndDeterminism) {
    const EntryCase& c = GetParam();
    const assets::Bytes& bytes = Entry(c.name);
    // Must come before the comparison below: an unknown name gives empty bytes from both Entry and
    // Regenerate, and these would compare equal.
    ASSERT_FALSE(bytes.empty());
    if (c.size != 0) {
        EXPECT_EQ(bytes.size(), c.size);
    }
    EXPECT_EQ(Regenerate(c.name), bytes) << "a second generation gives other bytes";
}

TEST_P(PictureTest, Format) {
    const EntryCase& c = GetParam();
    const Picture p = ReadPicture(Entry(c.name));
    EXPECT_EQ(p.manufacturer, 10);
    EXPECT_EQ(p.version, 5);
    EXPECT_EQ(p.encoding, 1);
    EXPECT_EQ(p.bitsPerPixel, 8);
    EXPECT_EQ(p.planes, 1);
    // Equal to the width of the pictures in the table, so a scan line carries no padding bytes
    // that the decoder would have to skip.
    EXPECT_EQ(p.bytesPerLine, 320);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_FALSE(p.dataEndsEarly);
    EXPECT_FALSE(p.runCrossesLine);
    EXPECT_FALSE(p.zeroRun);
    EXPECT_EQ(p.bytesBeforeTrailer, 0u) << "the image data should end where the palette trailer begins";
    EXPECT_EQ(p.paletteMarker, 0x0C);
}

// ImageMagick, an independent reader, sees the same picture: every pixel's colour is the
// trailer's colour of the index that the loader's rule decodes there.
TEST_P(PictureTest, ImageMagickReadsTheSamePicture) {
    const EntryCase& c = GetParam();
    const assets::Bytes& bytes = Entry(c.name);
    const Picture p = ReadPicture(bytes);
    // Stops here if the entry was too short to decode, since its width is then 0 and at() would
    // have no pixels to read.
    ASSERT_EQ(p.width, c.width);

    // The process id keeps test processes that run at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("assets_more_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto pcx = dir / c.name, ppm = dir / (std::string(c.name) + ".ppm");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // convert opens the file.
    std::ofstream(pcx, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Depth 8 makes the PPM hold one byte per component, which the maxval check and the size of
    // the rgb buffer rely on.
    const std::string command = "convert '" + pcx.string() + "' -depth 8 '" + ppm.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Skips the single whitespace byte after maxval. Left in, it would shift every component by
    // one byte.
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    ASSERT_EQ(maxval, 255);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(rgb.size()));
    // Mismatches are counted, so a bad picture gives one message and not one for each of its
    // 64,000 or more pixels.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = p.at(x, y);
            const std::size_t k = (static_cast<std::size_t>(y) * w + x) * 3;
            // Compared with the stored 8-bit bytes, as p.palette has lost their low two bits.
            if (rgb[k] != p.trailer[3 * i] || rgb[k + 1] != p.trailer[3 * i + 1] || rgb[k + 2] != p.trailer[3 * i + 2]) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels whose colour differs";
    std::filesystem::remove_all(dir);
}

// GoogleTest does not accept a dot in a parameter name, so SUN.PCX becomes SUN_PCX. Names must
// stay unique within a suite after this change.
std::string CaseName(const testing::TestParamInfo<EntryCase>& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
}

// Keeps the rows with a width; LAND.MOV, with width 0, gets only the size and determinism test.
std::vector<EntryCase> Pictures() {
    std::vector<EntryCase> pictures;
    for (const EntryCase& c : kEntries)
        if (c.width != 0) pictures.push_back(c);
    return pictures;
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, testing::ValuesIn(kEntries), CaseName);
INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, testing::ValuesIn(Pictures()), CaseName);

}  // namespace
}  // namespace assets_more
