// The scroller's glyph sheet ("Font.PCX"): six rows of twenty 16 x 16 cells, glyph n for the
// character code 20h + n. Glyphs 0-59 (blank, punctuation, digits, capitals) are bevelled in
// the colours 73, 75 and 77; glyphs 60-119 are a second set of the same shapes (the lower-case
// codes carry the capitals) with a top-to-bottom gradient in the colours 165-174. The scroller
// adds the colour numbers to the flag under them; the picture's own palette shows each colour
// as it looks over the black background.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "assets/lib/pcx.h"
#include "assets/lib/text.h"

namespace assets::flag {
namespace {

constexpr int kCell = 16;
constexpr int kCellsPerRow = 20;
constexpr int kGlyphs = 120;
constexpr int kFirstSetGlyphs = 60;
constexpr int kShadow = 73, kBody = 75, kHighlight = 77;  // first set
constexpr int kGradientTop = 165, kGradientBottom = 174;  // second set
constexpr int kTextOffset = 80;                           // what the scroller adds to a pixel

// The shape that glyph n shows: the first set its own character, the second set the
// characters of the first set again.
char ShapeOf(int glyph) {
    const int code = 0x20 + glyph;
    if (glyph < kFirstSetGlyphs || code <= 0x60) return static_cast<char>(code);  // up to '`'
    if (code <= 0x7A) return static_cast<char>(code - 0x20);                      // a-z: capitals
    if (code <= 0x7E) return static_cast<char>(code);                             // { | } ~
    if (code == 0x7F) return '*';
    static constexpr std::string_view kHigh = "0123456789!?.,:;-+()'\"*/";  // 80h..97h
    return kHigh[code - 0x80];
}

// The flag part's palette (its three ramps), which the glyph colours are added into.
Rgb FlagColour(int i) {
    if (i < 120) return Rgb{static_cast<std::uint8_t>(63 * i / 120), 0, 0};
    if (i <= 240) {
        const auto v = static_cast<std::uint8_t>(63 * (i - 120) / 120);
        return Rgb{v, v, v};
    }
    const auto v = static_cast<std::uint8_t>(58 - 4 * (i - 241));
    return Rgb{v, v, static_cast<std::uint8_t>(v + 5)};
}

Bytes MakeGlyphSheet() {
    Indexed sheet(320, 200);
    for (int i = 1; i < 256; ++i) sheet.palette[i] = FlagColour((i + kTextOffset) % 256);

    Font font("DejaVuSans-Bold.ttf");
    TextStyle style;
    style.pixelHeight = 18;
    style.stretchX = 0.84;
    style.embolden = 0.9;
    constexpr double kBaseline = 14;

    auto drawGlyph = [&](int glyph, int cellX, int cellY) {
        const char shape = ShapeOf(glyph);
        if (shape == ' ') return;
        // Drawn into a taller mask; a glyph reaching below the cell (the underscore) is lifted
        // into it.
        Coverage tall(kCell, 2 * kCell);
        const std::string text(1, shape);
        const double width = font.Measure(text, style);
        font.Draw(tall, std::floor((kCell - width) / 2 + 0.5), kBaseline, text, style);
        int lift = 0;
        for (int y = kCell; y < tall.height; ++y)
            for (int x = 0; x < kCell; ++x)
                if (tall.at(x, y) >= 110) lift = y - (kCell - 1);
        auto ink = [&](int x, int y) {
            return tall.at(x, y + lift) >= 110 && y + lift >= 0 && y < kCell;
        };
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                if (!ink(x, y)) continue;
                int colour;
                if (glyph < kFirstSetGlyphs) {
                    // Bevelled: lit on the upper left edges, shaded on the lower right ones.
                    if (!ink(x - 1, y) || !ink(x, y - 1))
                        colour = kHighlight;
                    else if (!ink(x + 1, y) || !ink(x, y + 1))
                        colour = kShadow;
                    else
                        colour = kBody;
                } else {
                    const double t = std::clamp((y - 2) / 12.0, 0.0, 1.0);
                    colour = kGradientTop +
                             static_cast<int>(std::lround(t * (kGradientBottom - kGradientTop)));
                }
                sheet.at(cellX + x, cellY + y) = static_cast<std::uint8_t>(colour);
            }
    };
    for (int n = 0; n < kGlyphs; ++n)
        drawGlyph(n, kCell * (n % kCellsPerRow), kCell * (n / kCellsPerRow));

    // A specimen of both sets below the sheet (the scroller reads only the top 100 rows).
    auto specimen = [&](std::string_view text, int y) {
        for (std::size_t k = 0; k < text.size() && k < 20; ++k)
            drawGlyph(static_cast<unsigned char>(text[k]) - 0x20, kCell * static_cast<int>(k), y);
    };
    specimen("  ZORVEN SCROLLER   ", 128);
    specimen("  zorven scroller   ", 152);
    return WritePcx(sheet);
}

}  // namespace
}  // namespace assets::flag

ZORVEN_ASSET("FONT.PCX", assets::flag::MakeGlyphSheet);
