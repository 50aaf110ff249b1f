// The timeline bar: read back as a person would, its labels in the text font, the marker where
// the show stands along the bar, and nothing drawn outside its panel.
#include "host/timeline_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/text_font.h"
#include "host/window_keys.h"
#include "host/window_sink.h"
#include "machine/state.h"

namespace {

TEST(TimelineBar, TimeOfARetrace) {
    const struct {
        std::int64_t retrace;
        const char* text;
    } cases[] = {
        {0, "0:00.00"},    {1, "0:00.01"},    {35, "0:00.50"},
        {69, "0:00.98"},   {70, "0:01.00"},   {4199, "0:59.98"},
        {4200, "1:00.00"}, {6650, "1:35.00"}, {42000, "10:00.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::ShowTimeText(c.retrace), c.text) << c.retrace;
}

// A column along the bar names the retrace that lies there: the show's first at the strip's left
// end, its last at the right end, in proportion between, and the ends beyond the strip.
TEST(TimelineBar, AColumnAlongTheBarIsARetrace) {
    const show::BarModel bar{{{"FIRST.EXE", 0, 700}, {"SECOND.EXE", 700, 2100}}, 2100, 100, false};
    // 640 x 480: 4-pixel pads, the strip from x 8 to 632 (624 wide); 1280 x 960: doubled.
    const host::PictureArea small{0, 0, 640, 480}, large{0, 32, 1280, 960};
    EXPECT_EQ(host::TimelineStrip(bar, small).x, 8);
    EXPECT_EQ(host::TimelineStrip(bar, small).width, 624);
    const struct {
        host::PictureArea area;
        int x;
        std::int64_t retrace;
    } cases[] = {
        {small, 8, 0},      {small, 9, 3},      {small, 320, 1050},  {small, 631, 2096},
        {small, 632, 2099}, {small, 0, 0},      {small, 639, 2099},  {small, -50, 0},
        {large, 16, 0},     {large, 640, 1050}, {large, 1264, 2099},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::TimelineRetraceAt(bar, c.area, c.x), c.retrace) << c.x;
}

// The pace halves and doubles between 1/8x and 4x, and stays at either end; a second of the
// show (70 retraces) lasts a second at 1x, eight at 1/8x, a quarter at 4x.
TEST(Pace, HalvesAndDoublesWithinItsLimits) {
    const struct {
        int pace;
        int slower, faster;
        const char* text;
        std::int64_t secondNanos;
    } cases[] = {
        {-3, -3, -2, "1/8x", 8'000'000'000}, {-2, -3, -1, "1/4x", 4'000'000'000},
        {-1, -2, 0, "1/2x", 2'000'000'000},  {0, -1, 1, "1x", 1'000'000'000},
        {1, 0, 2, "2x", 500'000'000},        {2, 1, 2, "4x", 250'000'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::SlowerPace(c.pace), c.slower) << c.text;
        EXPECT_EQ(host::FasterPace(c.pace), c.faster) << c.text;
        EXPECT_EQ(host::PaceText(c.pace), c.text);
        EXPECT_EQ(host::PacedNanos(70, c.pace), c.secondNanos) << c.text;
    }
    // One retrace at 1x: 1/70 s, rounded down to the nanosecond; ten minutes at 1/8x.
    EXPECT_EQ(host::PacedNanos(1, 0), 14'285'714);
    EXPECT_EQ(host::PacedNanos(42'000, -3), 4'800'000'000'000);
}

// The information panel says what runs, where, and what the display does as it shows it.
TEST(InfoPanel, NamesThePartTheRetraceAndTheDisplaysState) {
    auto shown = std::make_unique<host::DisplaySnapshot>();
    shown->videoMode = machine::kModeGraphics;
    shown->crtcMaxScanLine = 3;
    shown->displayEnabled = true;
    EXPECT_EQ(host::InfoLines({"FIRE7.EXE", 4200}, *shown),
              (std::vector<std::string>{"FIRE7.EXE  r4200  1:00.00",
                                        "mode 13h  register 9: 03h  display on"}));
    shown->videoMode = machine::kModeText;
    shown->crtcMaxScanLine = 0x4F;
    shown->displayEnabled = false;
    EXPECT_EQ(host::InfoLines({"ZORVEN.EXE", 35}, *shown),
              (std::vector<std::string>{"ZORVEN.EXE  r35  0:00.50",
                                        "mode 03h  register 9: 4Fh  display off"}));
}

// The 256 DAC entries as swatches, 16 a row in the order of their index, each one square of
// its colour, all within the panel.
TEST(InfoPanel, ShowsTheDacAsSwatches) {
    auto shown = std::make_unique<host::DisplaySnapshot>();
    for (int i = 0; i < 256; ++i) {
        shown->dac[i][0] = static_cast<std::uint8_t>(i & 63);
        shown->dac[i][1] = static_cast<std::uint8_t>((i >> 6) * 20);
        shown->dac[i][2] = static_cast<std::uint8_t>(63 - (i & 63));
    }
    for (const host::PictureArea area :
         {host::PictureArea{0, 0, 640, 480}, host::PictureArea{0, 32, 1280, 960}}) {
        const int width = area.x + area.width, height = area.y + area.height;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF000000u);
        host::DrawInfoPanel({"FIRE7.EXE", 4200}, *shown, area, pixels.data(), width);
        const host::PictureArea panel = host::InfoPanelArea(area);
        struct Box {
            int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
        } boxes[256];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < 256; ++i)
                    if (pixels[static_cast<std::size_t>(y) * width + x] ==
                        host::DacColour(*shown, i)) {
                        Box& b = boxes[i];
                        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                        b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                        ++b.count;
                    }
        for (int i = 0; i < 256; ++i) {
            const Box& b = boxes[i];
            SCOPED_TRACE(testing::Message() << area.width << " wide, entry " << i);
            const int side = b.x1 - b.x0 + 1;
            EXPECT_GE(side, 2);
            EXPECT_EQ(b.y1 - b.y0 + 1, side);
            EXPECT_EQ(b.count, side * side);
            EXPECT_GE(b.x0, panel.x);
            EXPECT_GE(b.y0, panel.y);
            EXPECT_LT(b.x1, panel.x + panel.width);
            EXPECT_LT(b.y1, panel.y + panel.height);
            if (i % 16 != 0) {
                EXPECT_EQ(b.y0, boxes[i - 1].y0);
                EXPECT_GT(b.x0, boxes[i - 1].x1);
            }
            if (i >= 16) {
                EXPECT_EQ(b.x0, boxes[i - 16].x0);
                EXPECT_GT(b.y0, boxes[i - 16].y1);
            }
        }
    }
}

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Whether `text` is written with its top left corner at (x, y), each font dot scale x scale:
// every dot of a glyph in one colour, and none of the cell's other pixels in it.
bool TextAt(const Picture& p, int x, int y, int scale, const std::string& text) {
    const int cell = host::kGlyphWidth * scale;
    if (x < 0 || y < 0 || x + cell * static_cast<int>(text.size()) > p.width ||
        y + host::kGlyphHeight * scale > p.height)
        return false;
    std::uint32_t ink = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        for (int gy = 0; gy < host::kGlyphHeight; ++gy)
            for (int gx = 0; gx < host::kGlyphWidth; ++gx) {
                const bool dot =
                    host::kTextFont[static_cast<unsigned char>(text[i])][gy] & (0x80 >> gx);
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const std::uint32_t c = p.At(
                            x + static_cast<int>(i) * cell + gx * scale + sx, y + gy * scale + sy);
                        if (dot && ink == 0) ink = c;
                        if (dot != (c == ink)) return false;
                    }
            }
    return ink != 0;
}

bool FindText(const Picture& p, const host::PictureArea& in, int scale, const std::string& text) {
    for (int y = in.y; y < in.y + in.height; ++y)
        for (int x = in.x; x < in.x + in.width; ++x)
            if (TextAt(p, x, y, scale, text)) return true;
    return false;
}

// A name fits whole, or is cut before an ellipsis (three dots in a cell as wide as a glyph), or
// is the ellipsis alone, or nothing; an entry's ".EXE" is left out.
TEST(TimelineBar, ALabelFitsOrIsCutWithAnEllipsis) {
    const struct {
        const char* name;
        int room, scale;
        host::FittedLabel want;
    } cases[] = {
        {"TUNNEL6.EXE", 56, 1, {"TUNNEL6", false, 56}},
        {"TUNNEL6.EXE", 55, 1, {"TUNNE", true, 48}},
        {"TUNNEL6.EXE", 16, 1, {"T", true, 16}},
        {"TUNNEL6.EXE", 15, 1, {"", true, 8}},
        {"TUNNEL6.EXE", 8, 1, {"", true, 8}},
        {"TUNNEL6.EXE", 7, 1, {"", false, 0}},
        {"TUNNEL6.EXE", 112, 2, {"TUNNEL6", false, 112}},
        {"TUNNEL6.EXE", 111, 2, {"TUNNE", true, 96}},
        {"closing", 56, 1, {"closing", false, 56}},
        {"closing", 40, 1, {"clos", true, 40}},
        {"README.TXT", 80, 1, {"README.TXT", false, 80}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::FitLabel(c.name, c.room, c.scale), c.want) << c.name << " in " << c.room;
}

// The show's own parts: the ones too short for a letter and an ellipsis in their block
// (SMARTY3D, FIRE7 and the closing) are named whole in the row above the strip; all others inside
// their block, whole or cut with an ellipsis; no two labels overlap, at any size.
TEST(TimelineBar, EveryPartOfTheShowHasALabel) {
    const show::BarModel bar{{{"ANFANG.EXE", 0, 1790},
                              {"TUNNEL6.EXE", 1790, 2562},
                              {"3DENG5.EXE", 2562, 3140},
                              {"SMARTY3D.EXE", 3140, 3408},
                              {"OVERBLND.EXE", 3408, 3892},
                              {"LANDSCP.EXE", 3892, 4882},
                              {"FIRE7.EXE", 4882, 5072},
                              {"FILLENV1.EXE", 5072, 7758},
                              {"FAHNE.EXE", 7758, 13592},
                              {"closing", 13592, 13803}},
                             13803,
                             5000,
                             false};
    const struct {
        host::PictureArea area;
        std::vector<std::string> above;
    } cases[] = {
        {{0, 0, 640, 480}, {"SMARTY3D.EXE", "FIRE7.EXE", "closing"}},
        {{0, 0, 960, 720}, {"SMARTY3D.EXE", "FIRE7.EXE", "closing"}},
        {{0, 32, 1280, 960}, {"SMARTY3D.EXE", "FIRE7.EXE", "closing"}},
    };
    for (const auto& c : cases) {
        const host::PictureArea area = c.area;
        SCOPED_TRACE(testing::Message() << area.width << " wide");
        const host::PictureArea strip = host::TimelineStrip(bar, area);
        const std::vector<host::BarLabel> labels = host::BarLabels(bar, area);
        ASSERT_EQ(labels.size(), bar.parts.size());
        int aboveEnd = strip.x;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const host::BarLabel& l = labels[i];
            const show::BarSegment& part = bar.parts[i];
            SCOPED_TRACE(part.name);
            EXPECT_FALSE(l.label.text.empty());
            const int x0 = strip.x + static_cast<int>(part.first * strip.width / bar.length);
            const int x1 = strip.x + static_cast<int>(part.end * strip.width / bar.length);
            EXPECT_EQ(l.above,
                      std::find(c.above.begin(), c.above.end(), part.name) != c.above.end());
            if (l.above) {
                EXPECT_FALSE(l.label.ellipsis);
                EXPECT_GE(l.x, aboveEnd);
                EXPECT_LE(l.x + l.label.width, strip.x + strip.width);
                // Over its own block, or as near as the label before it allows.
                EXPECT_LT(l.x, x1);
                aboveEnd = l.x + l.label.width;
            } else {
                EXPECT_GE(l.x, x0);
                EXPECT_LE(l.x + l.label.width, x1);
                const std::string whole = part.name.substr(0, part.name.find(".EXE"));
                EXPECT_EQ(l.label.ellipsis, l.label.text != whole) << l.label.text;
                EXPECT_EQ(whole.rfind(l.label.text, 0), 0u) << l.label.text;
            }
        }
        // A panel with a row of labels still keeps within a fifth of the picture, paused.
        show::BarModel paused = bar;
        paused.paused = true;
        EXPECT_LE(host::TimelinePanel(paused, area).height * 5, area.height);

        // As drawn: the short parts' names, and the running part with its time at the left.
        const int width = area.x + area.width, height = area.y + area.height;
        Picture p{
            width, height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0xFF000000u)};
        host::DrawTimelineBar(bar, area, p.pixels.data(), width);
        const host::PictureArea panel = host::TimelinePanel(bar, area);
        const int scale = host::TimelineTextScale(area);
        for (const std::string& name : c.above)
            EXPECT_TRUE(FindText(p, panel, scale, name.substr(0, name.find(".EXE")))) << name;
        EXPECT_TRUE(
            TextAt(p, strip.x, strip.y + strip.height + 4 * scale, scale, "FIRE7  1:11.42  r5000"));
    }
}

// At start the bar carries a hint of the keys, as the key table names them: whole where it
// fits, else cut after the last of its parts that does, never inside one.
TEST(TimelineBar, TheHintOfTheKeysAtStart) {
    EXPECT_EQ(host::StartHint(),
              "Ctrl+P: pause, keys  F11: full screen  Ctrl+Q: quit  mouse: the bar");
    show::BarModel bar{{{"FIRST.EXE", 0, 700}, {"SECOND.EXE", 700, 2100}}, 2100, 100, false};
    bar.hint = host::StartHint();
    const struct {
        int width, height;
        std::string shown, notShown;
    } cases[] = {
        {640, 480, host::StartHint(), ""},
        {320, 240, "Ctrl+P: pause, keys  F11: full screen", "Ctrl+Q"},
    };
    for (const auto& c : cases) {
        const host::PictureArea area{0, 0, c.width, c.height};
        Picture p{
            c.width, c.height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(c.width) * c.height, 0xFF000000u)};
        host::DrawTimelineBar(bar, area, p.pixels.data(), c.width);
        const host::PictureArea panel = host::TimelinePanel(bar, area);
        EXPECT_TRUE(FindText(p, panel, 1, c.shown)) << c.width;
        if (!c.notShown.empty()) {
            EXPECT_FALSE(FindText(p, panel, 1, c.notShown)) << c.width;
        }
    }
}

// A pace other than the show's own is said after the time; the show's own pace is not.
TEST(TimelineBar, SaysThePaceWhenItIsNotTheShowsOwn) {
    show::BarModel bar{{{"FIRST.EXE", 0, 700}, {"SECOND.EXE", 700, 2100}}, 2100, 1050, false};
    const host::PictureArea area{0, 0, 640, 480};
    for (const char* pace : {"", "1/8x", "4x"}) {
        bar.pace = pace;
        Picture p{640, 480, std::vector<std::uint32_t>(640 * 480, 0xFF000000u)};
        host::DrawTimelineBar(bar, area, p.pixels.data(), 640);
        const host::PictureArea panel = host::TimelinePanel(bar, area);
        const std::string where = "SECOND  0:15.00  r1050";
        EXPECT_TRUE(FindText(p, panel, 1, *pace ? where + "  " + pace : where + "  ")) << pace;
        if (!*pace) {
            EXPECT_FALSE(FindText(p, panel, 1, where + "  1")) << pace;
        }
    }
}

TEST(TimelineBar, ReadsAsTheShowStandsAndStaysInItsPanel) {
    const show::BarModel playing{
        {{"FIRST.EXE", 0, 700}, {"SECOND.EXE", 700, 1400}, {"THIRD.EXE", 1400, 2100}},
        2100,
        1050,
        false};
    show::BarModel paused = playing;
    paused.paused = true;
    struct Case {
        int width, height;
        host::PictureArea area;
        int scale;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}, 1},
        {800, 600, {100, 60, 600, 450}, 1},  // a picture that does not fill its output
        {1280, 1024, {0, 32, 1280, 960}, 2},
    };
    for (const Case& c : cases)
        for (const show::BarModel* bar : {&playing, static_cast<const show::BarModel*>(&paused)}) {
            SCOPED_TRACE(testing::Message()
                         << c.width << "x" << c.height << (bar->paused ? " paused" : ""));
            Picture p{c.width, c.height, {}};
            p.pixels.resize(static_cast<std::size_t>(c.width) * c.height);
            for (std::size_t i = 0; i < p.pixels.size(); ++i)
                p.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u) >> 8;
            const Picture before = p;
            host::DrawTimelineBar(*bar, c.area, p.pixels.data(), c.width);
            EXPECT_EQ(host::TimelineTextScale(c.area), c.scale);

            // Along the bottom of the picture, the picture's width, at most a fifth of its height.
            const host::PictureArea panel = host::TimelinePanel(*bar, c.area);
            EXPECT_EQ(panel.x, c.area.x);
            EXPECT_EQ(panel.width, c.area.width);
            EXPECT_EQ(panel.y + panel.height, c.area.y + c.area.height);
            EXPECT_LE(panel.height * 5, c.area.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (y < panel.y || y >= panel.y + panel.height || x < panel.x ||
                        x >= panel.x + panel.width) {
                        ASSERT_EQ(p.At(x, y), before.At(x, y)) << x << "," << y;
                    }

            // The labels: where it stands, the length, the parts' names, the keys while paused.
            EXPECT_TRUE(FindText(p, panel, c.scale, "0:15.00  r1050"));
            EXPECT_TRUE(FindText(p, panel, c.scale, "0:30.00"));
            for (const char* name : {"FIRST", "SECOND", "THIRD"})
                EXPECT_TRUE(FindText(p, panel, c.scale, name)) << name;
            EXPECT_EQ(FindText(p, panel, c.scale, "Ctrl+P: play"), bar->paused);

            // The marker: the one white stroke taller than a line of text, half way along the
            // blocks of the parts, which span the row it crosses.
            int markerX = -1, markerY = -1;
            for (int x = panel.x; x < panel.x + panel.width && markerX < 0; ++x) {
                int run = 0;
                for (int y = panel.y; y < panel.y + panel.height; ++y) {
                    run = p.At(x, y) == 0xFFFFFFFFu ? run + 1 : 0;
                    if (run > host::kGlyphHeight * c.scale) markerX = x, markerY = y - run / 2;
                }
            }
            ASSERT_GE(markerX, 0);
            int left = panel.x, right = panel.x + panel.width - 1;
            auto darkened = [&](int x) {
                return p.At(x, markerY) ==
                       (0xFF000000u | ((before.At(x, markerY) >> 2) & 0x3F3F3Fu));
            };
            while (left < right && darkened(left)) ++left;
            while (right > left && darkened(right)) --right;
            const double along = (markerX + c.scale - left) / static_cast<double>(right + 1 - left);
            EXPECT_NEAR(along, 0.5, 2.0 / (right - left));
        }
}

}  // namespace
