// The scalers against their rules: where the picture goes, whole blocks at whole multiples,
// one blended device pixel at each edge in between, the scan-line zoom and the text screen.
#include "host/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using host::PictureArea;
using host::ScaleMode;

struct Image {
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Image Scale(const host::DisplaySnapshot& snapshot, ScaleMode mode, int width, int height) {
    Image image{width, height,
                std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0x12345678u)};
    host::ScaleDisplay(snapshot, mode, image.pixels.data(), width, height, width);
    return image;
}

// Mode 13h with `lines` scan lines a pixel row, random pixels, and a palette of distinct colours.
std::unique_ptr<host::DisplaySnapshot> Graphics(int lines, unsigned seed = 1) {
    auto s = std::make_unique<host::DisplaySnapshot>();
    *s = {};
    s->videoMode = machine::kModeGraphics;
    s->displayEnabled = true;
    s->crtcMaxScanLine = static_cast<std::uint8_t>(lines - 1);
    std::mt19937 random(seed);
    for (auto& v : s->video) v = static_cast<std::uint8_t>(random());
    for (int i = 0; i < 256; ++i) {
        s->dac[i][0] = static_cast<std::uint8_t>(i & 63);
        s->dac[i][1] = static_cast<std::uint8_t>((i * 7) & 63);
        s->dac[i][2] = static_cast<std::uint8_t>((i >> 2) ^ 21);
    }
    return s;
}

std::unique_ptr<host::DisplaySnapshot> Text() {
    auto s = std::make_unique<host::DisplaySnapshot>();
    *s = {};
    s->videoMode = machine::kModeText;
    s->displayEnabled = true;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            s->dac[machine::kTextColourRegister[i]][c] =
                static_cast<std::uint8_t>((i * 4 + c * 21) & 63);
    for (int i = 0; i < machine::kTextRows * machine::kTextColumns; ++i)
        s->textCells[i] = static_cast<std::uint16_t>(((i * 37) & 0xFF) | (((i * 11) & 0x7F) << 8));
    s->cursorRow = 3;
    s->cursorColumn = 9;
    return s;
}

// The colour of a mode 13h pixel: video memory through the DAC, rows wrapping at 64 KiB.
std::uint32_t Pixel(const host::DisplaySnapshot& s, int column, int row) {
    return host::DacColour(s, s.video[(row * 320 + column) & 0xFFFF]);
}

int Channel(std::uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

TEST(Scaler, ModeNames) {
    for (ScaleMode mode : {ScaleMode::Sharp, ScaleMode::PixelPerfect, ScaleMode::Nearest})
        EXPECT_EQ(host::ParseScaleMode(host::ScaleModeName(mode)), mode);
    EXPECT_EQ(host::ParseScaleMode("pixel-perfect"), ScaleMode::PixelPerfect);
    EXPECT_EQ(host::ParseScaleMode("bilinear"), std::nullopt);
    EXPECT_EQ(host::NextScaleMode(ScaleMode::Sharp), ScaleMode::PixelPerfect);
    EXPECT_EQ(host::NextScaleMode(ScaleMode::PixelPerfect), ScaleMode::Nearest);
    EXPECT_EQ(host::NextScaleMode(ScaleMode::Nearest), ScaleMode::Sharp);
}

TEST(Scaler, WhereThePictureGoes) {
    const auto lowRes = Graphics(2), doubled = Graphics(4), fullRes = Graphics(1), text = Text();
    struct Case {
        const host::DisplaySnapshot* snapshot;
        ScaleMode mode;
        int width, height;
        PictureArea area;
    } cases[] = {
        // sharp: the largest 4:3 area.
        {lowRes.get(), ScaleMode::Sharp, 640, 480, {0, 0, 640, 480}},
        {lowRes.get(), ScaleMode::Sharp, 1280, 1024, {0, 32, 1280, 960}},
        {lowRes.get(), ScaleMode::Sharp, 1920, 1080, {240, 0, 1440, 1080}},
        {lowRes.get(),
         ScaleMode::Sharp,
         1100,
         850,
         {0, 12, 1100, 825}},  // no snap to whole scan lines
        {text.get(), ScaleMode::Sharp, 800, 800, {0, 100, 800, 600}},
        // pixel-perfect: k across, round(1.2 k) down a 320 x 200 pixel.
        {lowRes.get(), ScaleMode::PixelPerfect, 1280, 1024, {0, 12, 1280, 1000}},  // 4 x 5
        {lowRes.get(), ScaleMode::PixelPerfect, 640, 480, {0, 40, 640, 400}},      // 2 x 2
        {lowRes.get(),
         ScaleMode::PixelPerfect,
         800,
         600,
         {80, 100, 640, 400}},  // 3 x 4 is 960 wide
        {lowRes.get(), ScaleMode::PixelPerfect, 1600, 1200, {0, 0, 1600, 1200}},  // 5 x 6
        {lowRes.get(),
         ScaleMode::PixelPerfect,
         1920,
         1080,
         {320, 40, 1280, 1000}},                                               // 5 x 6 is 1200 high
        {lowRes.get(), ScaleMode::PixelPerfect, 320, 240, {0, 20, 320, 200}},  // 1 x 1
        // the zoom keeps the picture's size: round(1.2 k) device rows every two scan lines.
        {doubled.get(), ScaleMode::PixelPerfect, 1280, 1024, {0, 12, 1280, 1000}},  // 4 x 10
        {doubled.get(), ScaleMode::PixelPerfect, 1280, 960, {160, 80, 960, 800}},   // 3 x 8
        {fullRes.get(), ScaleMode::PixelPerfect, 1280, 1024, {0, 12, 1280, 1000}},  // 4 x 2.5
        {fullRes.get(), ScaleMode::PixelPerfect, 1280, 960, {160, 80, 960, 800}},   // 3 x 2
        // text: k across, round(1.2 k) down a dot.
        {text.get(), ScaleMode::PixelPerfect, 1280, 1024, {0, 112, 1280, 800}},  // 2 x 2
        {text.get(), ScaleMode::PixelPerfect, 640, 480, {0, 40, 640, 400}},      // 1 x 1
        {text.get(),
         ScaleMode::PixelPerfect,
         320,
         240,
         {0, 0, 320, 240}},  // no whole multiple: as sharp
        // nearest: the 4:3 area, snapped to whole scan lines where that costs at most an eighth.
        {lowRes.get(), ScaleMode::Nearest, 1100, 850, {16, 25, 1067, 800}},
        {lowRes.get(), ScaleMode::Nearest, 1280, 1024, {0, 32, 1280, 960}},
    };
    for (const Case& c : cases) {
        const PictureArea a = host::PlacePicture(*c.snapshot, c.mode, c.width, c.height);
        SCOPED_TRACE(testing::Message() << host::ScaleModeName(c.mode) << " " << c.width << "x"
                                        << c.height << " crtc9 " << int{c.snapshot->crtcMaxScanLine}
                                        << " mode " << int{c.snapshot->videoMode});
        EXPECT_EQ(a.x, c.area.x);
        EXPECT_EQ(a.y, c.area.y);
        EXPECT_EQ(a.width, c.area.width);
        EXPECT_EQ(a.height, c.area.height);
    }
}

TEST(Scaler, WholeMultiplesAreBlocksWithNoBlend) {
    // 1600 x 1200 is 5 device pixels a column and 1200 / (400 / lines) a row: 3 a scan line.
    // Sharp and pixel-perfect agree; with one scan line a row, rows 205 on read past 64 KiB.
    for (ScaleMode mode : {ScaleMode::Sharp, ScaleMode::PixelPerfect}) {
        for (int lines : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message()
                         << host::ScaleModeName(mode) << ", " << lines << " lines a row");
            const auto s = Graphics(lines, 7 + lines);
            const Image image = Scale(*s, mode, 1600, 1200);
            int wrong = 0;
            for (int y = 0; y < 1200; ++y)
                for (int x = 0; x < 1600; ++x)
                    if (image.At(x, y) != Pixel(*s, x / 5, y / (3 * lines)) && ++wrong < 5)
                        ADD_FAILURE() << "at " << x << "," << y;
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(Scaler, SharpBlendsOneDevicePixelAtAnEdge) {
    // 640 x 480: 2 device columns a pixel exactly; 2.4 device rows a pixel row. Pixel rows
    // alternate white and black. Device row y covers [y, y + 1) of rows 2.4 high: rows 0 and 1
    // are all row 0, row 2 is 0.4 of row 0 and 0.6 of row 1, row 3 all row 1, row 4 0.8 of
    // row 1 and 0.2 of row 2, ... 12 device rows make 5 pixel rows, the next 12 the same in
    // the other colours.
    auto s = Graphics(2);
    for (int i = 0; i < 3; ++i) s->dac[1][i] = 63, s->dac[0][i] = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) s->video[y * 320 + x] = (y % 2 == 0) ? 1 : 0;
    const Image image = Scale(*s, ScaleMode::Sharp, 640, 480);
    const int expected[24] = {255, 255, 102, 0,   51,  255, 255, 51,  0,   102, 255, 255,
                              0,   0,   153, 255, 204, 0,   0,   204, 255, 153, 0,   0};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; x += 37) {
            const std::uint32_t c = image.At(x, y);
            ASSERT_NEAR(Channel(c, 16), expected[y % 24], 2) << x << "," << y;
            ASSERT_EQ(Channel(c, 16), Channel(c, 8));
            ASSERT_EQ(Channel(c, 16), Channel(c, 0));
            ASSERT_EQ(c >> 24, 0xFFu);
        }
    // Across, 2 a pixel exactly: columns are copies of the pixel in pairs.
    auto t = Graphics(2);
    const Image across = Scale(*t, ScaleMode::Sharp, 640, 480);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(across.At(x, 0), Pixel(*t, x / 2, 0)) << x;
}

// The sharp rule written plainly: along an axis of `total` units cut into pixels of `units`
// (the last one short), device pixel d of n covers [d, d + 1) * total / n, and each source
// pixel counts by the share of it that it covers.
std::vector<std::pair<int, double>> Cover(int total, int units, int n, int d) {
    std::vector<std::pair<int, double>> shares;
    const double a = static_cast<double>(d) * total / n, b = static_cast<double>(d + 1) * total / n;
    for (int j = 0; j * units < total; ++j) {
        const double lo = j * units, hi = std::min(total, (j + 1) * units);
        const double overlap = std::min(b, hi) - std::max(a, lo);
        if (overlap > 1e-9) shares.push_back({j, overlap / (b - a)});
    }
    return shares;
}

// Checks `image`'s picture area against the rule over `source(column, row)`.
template <class Source>
void ExpectSharp(const Image& image, const PictureArea& area, int unitsAcross, int unitsDown,
                 Source source) {
    int wrong = 0, blended = 0;
    std::vector<std::vector<std::pair<int, double>>> columns;
    for (int x = 0; x < area.width; ++x) columns.push_back(Cover(640, unitsAcross, area.width, x));
    for (int y = 0; y < area.height; ++y) {
        const auto down = Cover(400, unitsDown, area.height, y);
        ASSERT_LE(down.size(), 2u);
        for (int x = 0; x < area.width; ++x) {
            const auto& across = columns[x];
            double sum[3] = {0, 0, 0};
            for (auto [j, wy] : down)
                for (auto [i, wx] : across)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += wx * wy * Channel(source(i, j), 16 - 8 * c);
            const std::uint32_t got = image.At(area.x + x, area.y + y);
            bool ok = true;
            for (int c = 0; c < 3; ++c)
                ok = ok && std::abs(Channel(got, 16 - 8 * c) - sum[c]) <= 2.5;
            if (!ok && ++wrong < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << std::dec
                              << " rule " << sum[0] << " " << sum[1] << " " << sum[2];
            blended += across.size() * down.size() > 1;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(blended, 0);
}

TEST(Scaler, SharpFollowsTheRuleAtSizesThatAreNoMultiple) {
    // Sizes whose area is no whole multiple on one axis or both; 3 scan lines a row leaves a
    // last row of one.
    const int sizes[][2] = {{1280, 960}, {1000, 750}, {1366, 768}, {1920, 1080}, {700, 500}};
    for (int lines : {2, 3, 8}) {
        const auto s = Graphics(lines, 30 + lines);
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << ", " << lines << " lines a row");
            const Image image = Scale(*s, ScaleMode::Sharp, w, h);
            const PictureArea area = host::PlacePicture(*s, ScaleMode::Sharp, w, h);
            ExpectSharp(image, area, 2, lines, [&](int i, int j) { return Pixel(*s, i, j); });
        }
    }
}

TEST(Scaler, TextScreenIsScaledAsItsDots) {
    const auto s = Text();
    std::vector<std::uint32_t> dots(host::kDisplayPixels);
    host::Render(*s,
                 std::span<std::uint32_t, host::kDisplayPixels>(dots.data(), host::kDisplayPixels));
    auto dot = [&](int x, int y) { return dots[static_cast<std::size_t>(y) * 640 + x]; };
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 960}, std::pair{1024, 768}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ExpectSharp(Scale(*s, ScaleMode::Sharp, w, h),
                    host::PlacePicture(*s, ScaleMode::Sharp, w, h), 1, 1, dot);
    }
    // Pixel-perfect at 1280 x 1024: 2 x 2 blocks from row 112.
    const Image image = Scale(*s, ScaleMode::PixelPerfect, 1280, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1280; ++x) {
            const std::uint32_t want =
                (y >= 112 && y < 912) ? dot(x / 2, (y - 112) / 2) : 0xFF000000u;
            ASSERT_EQ(image.At(x, y), want) << x << "," << y;
        }
}

TEST(Scaler, PixelPerfectBlocksAndBlackBorders) {
    struct Case {
        int lines, width, height, blockW, blockH;
        PictureArea area;
    } cases[] = {
        {2, 1280, 1024, 4, 5, {0, 12, 1280, 1000}},
        {4, 1280, 1024, 4, 10, {0, 12, 1280, 1000}},
        {2, 1000, 900, 3, 4, {20, 50, 960, 800}},  // round(3.6) = 4
        // The scan-line zoom at 1280 x 960: 4 device rows every two scan lines, as at 2.
        {4, 1280, 960, 3, 8, {160, 80, 960, 800}},
        {3, 1280, 960, 3, 6, {160, 80, 960, 800}},  // 134 rows, the last 2 device rows high
        {1, 1280, 960, 3, 2, {160, 80, 960, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << ", " << c.lines << " lines a row");
        const auto s = Graphics(c.lines, 50 + c.lines);
        const Image image = Scale(*s, ScaleMode::PixelPerfect, c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int px = x - c.area.x, py = y - c.area.y;
                const bool inside = px >= 0 && py >= 0 && px < c.area.width && py < c.area.height;
                const std::uint32_t want =
                    inside ? Pixel(*s, px / c.blockW, py / c.blockH) : 0xFF000000u;
                ASSERT_EQ(image.At(x, y), want) << x << "," << y;
            }
    }
}

TEST(Scaler, PixelPerfectRowsThatAreNoWholeBlock) {
    // 1280 x 1024 with one scan line a row: 5 device rows every two scan lines, so 2.5 a row;
    // each device row shows the row under its centre, 2 and 3 high in turn.
    const auto s = Graphics(1, 9);
    const Image image = Scale(*s, ScaleMode::PixelPerfect, 1280, 1024);
    const int rowOf[10] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3};
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1280; x += 41)
            ASSERT_EQ(image.At(x, 12 + y), Pixel(*s, x / 4, y / 10 * 4 + rowOf[y % 10]))
                << x << "," << y;
    for (int x = 0; x < 1280; x += 41) {
        EXPECT_EQ(image.At(x, 11), 0xFF000000u);
        EXPECT_EQ(image.At(x, 1012), 0xFF000000u);
    }
}

TEST(Scaler, NearestTakesTheDotUnderEachCentre) {
    const auto s = Graphics(2);
    // 1280 x 960: a scan line is 2.4 device rows, so pixel rows are 4 or 5 high in turn.
    const Image image = Scale(*s, ScaleMode::Nearest, 1280, 960);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; x += 3) {
            const int dotX = (2 * x + 1) * 640 / 2560, line = (2 * y + 1) * 400 / 1920;
            ASSERT_EQ(image.At(x, y), Pixel(*s, dotX / 2, line / 2)) << x << "," << y;
        }
}

TEST(Scaler, DisplayOffAndOtherModesAreBlackAndTheStrideIsKept) {
    auto off = Graphics(2);
    off->displayEnabled = false;
    auto other = Graphics(2);
    other->videoMode = 0x12;
    const auto on = Graphics(2);
    for (const host::DisplaySnapshot* s : {off.get(), other.get(), on.get()}) {
        const int width = 500, height = 300, stride = 509;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * height, 0x12345678u);
        host::ScaleDisplay(*s, ScaleMode::Sharp, out.data(), width, height, stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < stride; ++x) {
                const std::uint32_t got = out[static_cast<std::size_t>(y) * stride + x];
                if (x >= width)
                    ASSERT_EQ(got, 0x12345678u) << x << "," << y;  // past the row: untouched
                else if (s != on.get())
                    ASSERT_EQ(got, 0xFF000000u) << x << "," << y;
                else
                    ASSERT_EQ(got >> 24, 0xFFu);
            }
    }
}

TEST(Scaler, CanvasOrderIsTheSamePictureAsRedGreenBlueAlphaBytes) {
    // Each pixel of the canvas order, byte by byte in memory, is red, green, blue and alpha of
    // the same pixel in 0xAARRGGBB: blends across and down, whole blocks, text, black borders.
    auto off = Graphics(2);
    off->displayEnabled = false;
    const auto g2 = Graphics(2, 3), g1 = Graphics(1, 4), t = Text();
    struct Case {
        const host::DisplaySnapshot* snapshot;
        ScaleMode mode;
        int width, height;
    } cases[] = {
        {g2.get(), ScaleMode::Sharp, 640, 480},
        {g2.get(), ScaleMode::Sharp, 1001, 701},
        {g1.get(), ScaleMode::Sharp, 300, 190},
        {g2.get(), ScaleMode::PixelPerfect, 1000, 900},
        {g2.get(), ScaleMode::Nearest, 1280, 960},
        {t.get(), ScaleMode::Sharp, 1024, 768},
        {t.get(), ScaleMode::PixelPerfect, 1280, 1024},
        {off.get(), ScaleMode::Sharp, 500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << host::ScaleModeName(c.mode) << " " << c.width << "x" << c.height);
        const Image argb = Scale(*c.snapshot, c.mode, c.width, c.height);
        std::vector<std::uint32_t> rgba(argb.pixels.size(), 0x12345678u);
        host::ScaleDisplay(*c.snapshot, c.mode, rgba.data(), c.width, c.height, c.width,
                           host::PixelOrder::Rgba);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(rgba.data());
        for (std::size_t i = 0; i < argb.pixels.size(); ++i) {
            const std::uint32_t want = argb.pixels[i];
            const int got[4] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
            ASSERT_EQ(got[0], Channel(want, 16)) << "red of pixel " << i;
            ASSERT_EQ(got[1], Channel(want, 8)) << "green of pixel " << i;
            ASSERT_EQ(got[2], Channel(want, 0)) << "blue of pixel " << i;
            ASSERT_EQ(got[3], Channel(want, 24)) << "alpha of pixel " << i;
        }
    }
}

TEST(Scaler, ThreadsScalingAtOnceGetWhatOneThreadGets) {
    const auto s = Graphics(2), t = Text();
    struct Job {
        const host::DisplaySnapshot* snapshot;
        ScaleMode mode;
        int width, height;
    } jobs[] = {{s.get(), ScaleMode::Sharp, 1600, 1200},
                {t.get(), ScaleMode::Sharp, 1280, 960},
                {s.get(), ScaleMode::PixelPerfect, 1280, 1024},
                {t.get(), ScaleMode::Nearest, 800, 600}};
    std::vector<Image> alone;
    for (const Job& j : jobs) alone.push_back(Scale(*j.snapshot, j.mode, j.width, j.height));
    std::vector<Image> together(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread switches between two sizes, so that its tables are made again.
            for (int round = 0; round < 3; ++round) {
                const Job& j = jobs[(i + round) % 4];
                Scale(*j.snapshot, j.mode, j.width, j.height);
                together[i] = Scale(*jobs[i].snapshot, jobs[i].mode, jobs[i].width, jobs[i].height);
            }
        });
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(together[i].pixels, alone[i].pixels) << i;
}

}  // namespace
