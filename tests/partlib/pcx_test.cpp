// The PCX loader: header checks, the run-length decode and its clips, the palette trailer, the
// progress display.
#include "partlib/pcx.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <regex>

#include "machine/machine.h"
#include "partlib/screen.h"
#include "tests/partlib/fixture.h"

namespace partlib_test {
namespace {

using namespace partlib;

constexpr std::uint8_t kOld = 0xEE;  // what the destination held before; no test draws it
constexpr std::size_t kGuard = 64;   // bytes behind the destination that must stay untouched

using Dac = std::array<std::uint8_t, 768>;

Dac ReadDac() {
    Dac d;
    std::memcpy(d.data(), machine::State().pc.dac.reg, d.size());
    return d;
}

Dac Shifted(const Bytes& pal8) {
    Dac d;
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = pal8[i] >> 2;
    return d;
}

// Run-length encodes one row the way a writer does: runs of up to 63, a single byte below C0h
// as a literal.
void EncodeRow(const Bytes& row, Bytes& out) {
    for (std::size_t i = 0; i < row.size();) {
        std::size_t n = 1;
        while (i + n < row.size() && row[i + n] == row[i] && n < 63) ++n;
        if (n == 1 && row[i] < 0xC0) {
            out.push_back(row[i]);
        } else {
            out.push_back(static_cast<std::uint8_t>(0xC0 | n));
            out.push_back(row[i]);
        }
        i += n;
    }
}

PcxHeader Window(int width, int height) {
    return PcxHeader{0, 0, std::uint16_t(width - 1), std::uint16_t(height - 1)};
}

class PcxTest : public LibraryTest {
  protected:
    // The picture sits between two other entries; the one behind it would show up as 33h
    // pixels if the decoder read past the picture's end.
    void Store(const Bytes& pcx) {
        offsets_ = WriteContainer("ZORVEN.EXE", {{"KELPRUN.EXE", Bytes(64, 0x11)},
                                                 {"PIC.PCX", pcx},
                                                 {"NEXT.BIN", Bytes(3000, 0x33)},
                                                 {"ZORVEN_Q.RUN", Bytes{31, 0}}});
        pcxSize_ = pcx.size();
    }
    Bytes Load(std::uint16_t x, std::uint16_t y, std::uint16_t maxRows, std::size_t destSize) {
        Bytes dest(destSize + kGuard, kOld);
        LoadPcx("ZORVEN.EXE", "pic.pcx", x, y, maxRows, dest.data(), destSize);
        return dest;
    }
    std::vector<std::uint32_t> offsets_;
    std::size_t pcxSize_ = 0;
};

TEST_F(PcxTest, DecodesRunsAndLiteralsAndLoadsThePalette) {
    // A 4 x 2 window at (100, 50) in the file; where it goes is only X and Y.
    const Bytes data = {0x01, 0xC3, 0x05, /* row 1 */ 0xC2, 0xC7, 0x07, 0x08};
    const Bytes pal = TestPalette();
    Store(MakePcx({100, 50, 103, 51}, data, 0x0C, pal));
    Trace trace;
    Bytes dest = Load(2, 1, 200, 320 * 3);

    Bytes expected(320 * 3 + kGuard, kOld);
    const std::uint8_t row0[] = {1, 5, 5, 5}, row1[] = {0xC7, 0xC7, 7, 8};
    std::memcpy(&expected[320 + 2], row0, 4);
    std::memcpy(&expected[640 + 2], row1, 4);
    EXPECT_EQ(dest, expected);
    EXPECT_EQ(ReadDac(), Shifted(pal));
    EXPECT_EQ(EntryEnd, std::int32_t(offsets_[1] + pcxSize_));
    // The palette goes to the DAC right after a retrace begins.
    const auto lines = trace.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("retrace ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "dacwrite 0 256");
}

TEST_F(PcxTest, DecodesEdgeCasesOfTheStream) {
    // A 4-pixel-wide image into 8-byte rows; E is what the destination held.
    constexpr std::uint8_t E = kOld;
    struct Case {
        const char* what;
        int width, height;
        std::uint16_t x, maxRows;
        Bytes data;
        Bytes expected;  // the destination's 16 bytes
    } cases[] = {
        {"run ending at the row end",
         4,
         2,
         0,
         200,
         {0x01, 0xC3, 0x02, 0x03, 0x04, 0x05, 0x06},
         {1, 2, 2, 2, E, E, E, E, 3, 4, 5, 6, E, E, E, E}},
        {"count-0 run codes set no run",
         4,
         2,
         0,
         200,
         {0xC0, 0x05, 0xC2, 0x09, 0x06, 0xC0, 0xC0, 0xC1, 0x07, 0x08, 0x09, 0x0A},
         {5, 9, 9, 6, E, E, E, E, 7, 8, 9, 10, E, E, E, E}},
        // The column passes the width without equalling it: the row never ends, the rest runs
        // off to the right and is dropped at RowWidth, never wrapped into the next row.
        {"run crossing the row end",
         4,
         2,
         0,
         200,
         {0x01, 0x02, 0x03, 0xC3, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A},
         {1, 2, 3, 4, 4, 4, 5, 6, E, E, E, E, E, E, E, E}},
        {"X shifts right, columns past RowWidth dropped",
         4,
         2,
         6,
         200,
         {0x01, 0x02, 0x03, 0x04, 0xC4, 0x05},
         {E, E, E, E, E, E, 1, 2, E, E, E, E, E, E, 5, 5}},
        {"MaxRows below the height",
         4,
         2,
         0,
         1,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
         {1, 2, 3, 4, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"MaxRows 0", 4, 2, 0, 0, {0x01, 0x02, 0x03, 0x04}, Bytes(16, E)},
        {"MaxRows above the height",
         4,
         1,
         0,
         5,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
         {1, 2, 3, 4, E, E, E, E, E, E, E, E, E, E, E, E}},
    };
    RowWidth = 8;
    for (const Case& c : cases) {
        Store(MakePcx(Window(c.width, c.height), c.data, 0x0C, TestPalette()));
        Bytes dest = Load(c.x, 0, c.maxRows, 16);
        Bytes expected = c.expected;
        expected.resize(16 + kGuard, kOld);
        EXPECT_EQ(dest, expected) << c.what;
    }
}

TEST_F(PcxTest, RunCodeAndColumnCarryOverFromOneChunkToTheNext) {
    // The first 2,048-byte chunk after the header ends with a run code; its value is the
    // first byte of the second chunk. Row 0: 2,047 literals and 5 x 21h; row 1: 4 literals.
    constexpr int kWidth = 2052;
    Bytes data;
    for (int i = 0; i < 2047; ++i) data.push_back(std::uint8_t(i % 0xC0));
    data.push_back(0xC5);
    data.push_back(0x21);
    Bytes row1(kWidth);
    for (int i = 0; i < kWidth; ++i) row1[i] = std::uint8_t((i * 5) % 0xC0);
    data.insert(data.end(), row1.begin(), row1.end());
    Store(MakePcx(Window(kWidth, 2), data, 0x0C, TestPalette()));
    RowWidth = kWidth;
    Bytes dest = Load(0, 0, 200, 2 * kWidth);

    Bytes expected(data.begin(), data.begin() + 2047);
    expected.resize(kWidth, 0x21);
    expected.insert(expected.end(), row1.begin(), row1.end());
    expected.resize(2 * kWidth + kGuard, kOld);
    EXPECT_EQ(dest, expected);
}

TEST_F(PcxTest, TallImageWithMaxRows200FillsExactly200Rows) {
    Bytes data;
    for (int y = 0; y < 256; ++y) EncodeRow(Bytes(320, std::uint8_t(y)), data);
    Store(MakePcx(Window(320, 256), data, 0x0C, TestPalette()));
    const std::size_t size = 320 * (3 + 256);
    Bytes dest = Load(0, 3, 200, size);
    Bytes expected(size + kGuard, kOld);
    for (int row = 3; row < 203; ++row) std::memset(&expected[row * 320], row - 3, 320);
    EXPECT_EQ(dest, expected);
}

TEST_F(PcxTest, NarrowRowWidthKeepsTheLeftColumnsOnly) {
    auto pixel = [](int x, int y) { return std::uint8_t((x + 3 * y) % 0xC0); };
    Bytes data;
    for (int y = 0; y < 4; ++y) {
        Bytes row(320);
        for (int x = 0; x < 320; ++x) row[x] = pixel(x, y);
        EncodeRow(row, data);
    }
    Store(MakePcx(Window(320, 4), data, 0x0C, TestPalette()));
    for (std::uint16_t width : {256, 64}) {
        RowWidth = width;
        Bytes dest = Load(0, 0, 200, std::size_t{width} * 4);
        Bytes expected(std::size_t{width} * 4 + kGuard, kOld);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) expected[y * width + x] = pixel(x, y);
        }
        EXPECT_EQ(dest, expected) << "RowWidth " << width;
    }
}

TEST_F(PcxTest, ShortImageDataStopsAtTheEntryEndAndStillLoadsThePalette) {
    // 4 x 200 pixels but only 6 data bytes: the decoder runs on through the trailer (all its
    // bytes are literals) and stops at the end of the entry, never reading the next entry.
    const Bytes data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const Bytes pal = TestPalette();
    Store(MakePcx(Window(4, 200), data, 0x0C, pal));
    RowWidth = 4;
    Bytes dest = Load(0, 0, 200, 800);

    Bytes stream = data;
    stream.push_back(0x0C);
    stream.insert(stream.end(), pal.begin(), pal.end());
    Bytes expected(800 + kGuard, kOld);
    std::copy(stream.begin(), stream.end(), expected.begin());  // 775 pixels, 25 left as they were
    EXPECT_EQ(dest, expected);
    EXPECT_EQ(ReadDac(), Shifted(pal));
}

TEST_F(PcxTest, PaletteTrailerRules) {
    const Bytes data = {0x01, 0x02, 0x03, 0x04};
    const Dac before = ReadDac();
    {
        SCOPED_TRACE("marker not 0Ch: palette unchanged, pixels drawn");
        Store(MakePcx(Window(4, 1), data, 0x0B, TestPalette()));
        Bytes dest = Load(0, 0, 200, 4);
        EXPECT_EQ(dest[3], 4);
        EXPECT_EQ(ReadDac(), before);
    }
    {
        SCOPED_TRACE("SkipPalette: no retrace, no DAC write");
        Store(MakePcx(Window(4, 1), data, 0x0C, TestPalette()));
        SkipPalette = 1;
        Trace trace;
        Bytes dest = Load(0, 0, 200, 4);
        EXPECT_EQ(dest[3], 4);
        EXPECT_EQ(ReadDac(), before);
        EXPECT_TRUE(trace.Lines().empty());
    }
    // The trailer is read even when it is not used: an entry too short to hold it stops the
    // part.
    Store(MakePcx(Window(4, 1), data, std::nullopt, {}));
    EXPECT_EXIT(Load(0, 0, 200, 4), ::testing::ExitedWithCode(100), "Runtime error 100");
}

TEST_F(PcxTest, RejectedPicturesDrawNothing) {
    const Bytes data = {0x01, 0x02, 0x03, 0x04};
    PcxHeader notTen = Window(4, 1), fourBits = Window(4, 1);
    notTen.manufacturer = 11;
    fourBits.bitsPerPixel = 4;
    struct Case {
        const char* what;
        Bytes pcx;
        const char* name;
    } cases[] = {
        {"short header", Bytes(127, 10), "pic.pcx"},
        {"manufacturer 11", MakePcx(notTen, data, 0x0C, TestPalette()), "pic.pcx"},
        {"4 bits per pixel", MakePcx(fourBits, data, 0x0C, TestPalette()), "pic.pcx"},
        {"no such entry", MakePcx(Window(4, 1), data, 0x0C, TestPalette()), "other.pcx"},
    };
    const Dac before = ReadDac();
    const int filesBefore = OpenFiles();
    for (const Case& c : cases) {
        Store(c.pcx);
        Bytes dest(4 + kGuard, kOld);
        LoadPcx("ZORVEN.EXE", c.name, 0, 0, 200, dest.data(), 4);
        EXPECT_EQ(dest, Bytes(4 + kGuard, kOld)) << c.what;
        EXPECT_EQ(ReadDac(), before) << c.what;
    }
    EXPECT_EQ(OpenFiles(), filesBefore);
    EXPECT_EXIT(LoadPcx("NOSUCH.EXE", "pic.pcx", 0, 0, 200, nullptr, 0),
                ::testing::ExitedWithCode(2), "Runtime error 2");
}

// Headers and positions that would reach past the destination are clipped to its size.
TEST_F(PcxTest, NeverWritesPastTheDestination) {
    constexpr std::size_t kSize = 320 * 10;
    auto literals = [](std::size_t n) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i % 0xC0);
        return b;
    };
    // Expected: rows `rows` of the destination hold the first 320 pixels of image rows of
    // `width` literal pixels (i % C0h) counted from the image's first pixel.
    struct Case {
        const char* what;
        PcxHeader header;
        std::size_t dataBytes;
        std::uint16_t x, y;
        int firstRow, rows, width;
    } cases[] = {
        {"640 wide", Window(640, 2), 1280, 0, 0, 0, 2, 640},
        {"100 rows into 10", Window(320, 100), 32000, 0, 0, 0, 10, 320},
        {"Y below the destination", Window(320, 2), 640, 0, 50, 0, 0, 320},
        {"Y in the last row", Window(320, 2), 640, 0, 9, 9, 1, 320},
        {"X at the 16-bit limit", Window(4, 2), 8, 65535, 0, 0, 0, 4},
        // Xmax below Xmin: the 16-bit width wraps to 65,534, so everything is on row 0.
        {"width wraps", PcxHeader{5, 0, 2, 1}, 1000, 0, 0, 0, 1, 65534},
    };
    for (const Case& c : cases) {
        Store(MakePcx(c.header, literals(c.dataBytes), 0x0C, TestPalette()));
        Bytes dest = Load(c.x, c.y, 200, kSize);
        Bytes expected(kSize + kGuard, kOld);
        for (int r = 0; r < c.rows; ++r) {
            for (int x = 0; x < 320 && std::size_t(r) * c.width + x < c.dataBytes; ++x) {
                expected[(c.firstRow + r) * 320 + x] = std::uint8_t((r * c.width + x) % 0xC0);
            }
        }
        EXPECT_EQ(dest, expected) << c.what;
    }
}

TEST_F(PcxTest, ToScreenClipsAtTheEndOfVideoMemory) {
    Bytes data;
    for (int y = 0; y < 256; ++y) EncodeRow(Bytes(320, std::uint8_t(y + 1)), data);
    Store(MakePcx(Window(320, 256), data, 0x0C, TestPalette()));
    SkipPalette = 1;
    const Dac before = ReadDac();
    LoadPcxToScreen("ZORVEN.EXE", "pic.pcx", 0, 0, 256);
    // Rows 200-203 and 256 bytes of row 204 fill the memory behind the Screen; no further.
    const std::uint8_t* video = machine::VideoMemory();
    for (std::size_t i = 0; i < machine::kVideoMemorySize; ++i) {
        ASSERT_EQ(video[i], i / 320 + 1) << i;
    }
    EXPECT_EQ(ReadDac(), before);
}

TEST_F(PcxTest, ProgressDisplayWhenNotQuiet) {
    // Container of exactly 6,400 bytes (1/64 % per byte), the picture at offset 32 with 5,429
    // literal pixels in one row: three 2,048-byte chunks. Progress is read at file positions
    // 160, 2208 and 4256, shares 2.5, 34.5 and 66.5 %, rounded halves to even.
    Bytes data(5429);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i % 0xC0);
    const Bytes pcx = MakePcx(Window(5429, 1), data, 0x0C, TestPalette());
    ASSERT_EQ(pcx.size(), 6326u);
    WriteContainer("ZORVEN.EXE", {{"KELPRUN.EXE", Bytes(32, 0)}, {"PIC.PCX", pcx}});
    ASSERT_EQ(std::filesystem::file_size("ZORVEN.EXE"), 6400u);

    QuietLoad = 0;
    Trace trace;
    const std::int64_t start = machine::Now();
    LoadPcxToScreen("ZORVEN.EXE", "PIC.PCX", 0, 0, 200);
    const auto lines = trace.Lines();

    const std::vector<std::string> expected = {
        R"(text "Loading...\r\n")",
        R"(text "2 % loaded to address 40960 : 0  6240 Bytes left...\r\n")",
        "delay 5000",
        R"(text "34 % loaded to address 40960 : 0  4192 Bytes left...\r\n")",
        "delay 5000",
        R"(text "66 % loaded to address 40960 : 0  2144 Bytes left...\r\n")",
        "delay 5000",
        "PALETTE LINE",
        "delay 5000",
        R"(text "100 %  Graphic loaded to memory")",
        "delay 1000",
        "RETRACE",
        "dacwrite 0 256",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (expected[i] == "PALETTE LINE") {
            EXPECT_TRUE(std::regex_match(
                lines[i],
                std::regex(
                    R"(text "99 % palette loading to buffer \d+ : \d+  42 Bytes left\.\.\.\\r\\n")")))
                << lines[i];
        } else if (expected[i] == "RETRACE") {
            EXPECT_EQ(lines[i].rfind("retrace ", 0), 0u) << lines[i];
        } else {
            EXPECT_EQ(lines[i], expected[i]);
        }
    }
    // 21 s of pauses, then the wait for the next retrace.
    EXPECT_GE(machine::Now() - start, 21'000'000'000);
    EXPECT_LE(machine::Now() - start, 21'000'000'000 + machine::kNanosPerSecond / 70 + 1);
    // Every line was written over the one before: the text screen shows only the last.
    const std::string last = "100 %  Graphic loaded to memory";
    const auto& text = machine::State().pc.text;
    for (int col = 0; col < machine::kTextColumns; ++col) {
        const char want = col < int(last.size()) ? last[col] : ' ';
        EXPECT_EQ(char(text.cells[col] & 0xFF), want) << col;
        EXPECT_EQ(char(text.cells[machine::kTextColumns + col] & 0xFF), ' ') << col;
    }
    EXPECT_EQ(machine::VideoMemory()[319], 319 % 0xC0);
}

}  // namespace
}  // namespace partlib_test
