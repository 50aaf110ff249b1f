// MEMBER.PCX: the picture that the fire part stretches and burns: "THE MEMBERS", the title of
// the part that follows, as white-hot letters with red edges on a faint blue glow. Its values
// are heats in the fire palette (0 black, 1..10 blue glow, 21..84 red, 85..148 orange to
// yellow, 149..250 toward white), its palette is that fire palette, and it is drawn in rows
// 0..99 only: the part shows those rows four scan lines high, so the lettering is laid out in
// screen proportions (a pixel 2.4 times as tall as wide) and squeezed into the 100 rows.
// A bed of embers along the bottom gives the fire something to rise from.
#include <algorithm>
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/lettering.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/lib/random.h"

namespace assets {
namespace {

constexpr int kW = 320, kRows = 100;
constexpr int kSquareH = 240;  // the 100 rows as the screen shows them, in square pixels

Palette FirePalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        int r = 0, g = 0, b = 0;
        if (i <= 10)
            b = 2 * i;
        else if (i <= 20)
            b = 2 * (20 - i);
        else if (i <= 84)
            r = i - 21;
        else if (i <= 148)
            r = 63, g = i - 85;
        else if (i <= 250)
            r = 63, g = 63, b = (i - 148) / 2;
        else
            r = 63, g = 63;
        p[i] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b)};
    }
    return p;
}

Bytes MakeMembers() {
    Font bold("DejaVuSans-Bold.ttf");
    TextStyle big;
    big.pixelHeight = 96;
    big.embolden = 5;
    big.letterSpacing = 1;
    big = FitWidth(bold, "MEMBERS", big, 304);
    TextStyle small;
    small.pixelHeight = 50;
    small.embolden = 4;
    small.letterSpacing = 10;
    const Field title = Union(TextMask(bold, "THE", small, kW, kSquareH, kW / 2.0, 84),
                              TextMask(bold, "MEMBERS", big, kW, kSquareH, kW / 2.0, 188));

    // Heat: hottest deep inside the strokes, cooling to red at their edges, broken up a little
    // like flame; a thin blue glow around them.
    const Field depth = BevelHeight(title, 5, true);
    const Field glow = Blur(title, 5);
    Field heat(kW, kSquareH);
    for (int y = 0; y < kSquareH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double a = title.at(x, y);
            const double flicker = FractalValue(x / 9.0, y / 14.0, 3, 0.5, 0xF1E);
            const double inside = 70 + 180 * std::min(1.0, depth.at(x, y) * (0.9 + 0.2 * flicker));
            const double outside = 10 * std::min(1.0, glow.at(x, y) * 2.2);
            heat.at(x, y) = a >= 0.5 ? inside : std::max(outside, a * 2 * 60);
        }
    // A bed of embers along the bottom: the fire feeds on it and carries it up into the letters.
    for (int y = 200; y < kSquareH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double t = (y - 200) / 40.0;  // 0 at the top of the bed
            const double coal = FractalValue(x / 7.0, y / 6.0, 4, 0.6, 0xF20);
            const double hot = SmoothStep(0.35, 0.75, coal) * SmoothStep(0.0, 0.5, t);
            heat.at(x, y) = std::max(heat.at(x, y), 30 + 215 * hot * (0.7 + 0.3 * t));
        }
    // Sparks drifting up from the letters.
    Random random(0xF1F);
    for (int i = 0; i < 60; ++i) {
        const int x = random.Range(8, kW - 9), y = random.Range(4, kSquareH - 40);
        if (title.at(x, y) > 0) continue;
        const double hot = random.Uniform(120, 230);
        for (int dy = 0; dy < 3; ++dy)
            heat.at(x, y + dy) = std::max(heat.at(x, y + dy), hot * (1 - 0.3 * dy));
    }

    Indexed picture(kW, 200);
    const double step = double(kSquareH) / kRows;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kW; ++x) {
            double sum = 0, n = 0;
            for (double sy = y * step; sy < (y + 1) * step - 1e-9; sy += 0.25, n += 1)
                sum += heat.at(x, std::min(kSquareH - 1, static_cast<int>(sy)));
            const double v = sum / n;
            // Between the blue glow and the red there is a band of black (11..20): keep the
            // values out of it, so edges go from glow straight to red.
            int value = static_cast<int>(std::lround(std::clamp(v, 0.0, 250.0)));
            if (value > 10 && value < 21) value = value < 16 ? 10 : 21;
            picture.at(x, y) = static_cast<std::uint8_t>(value);
        }
    picture.palette = FirePalette();
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("MEMBER.PCX", MakeMembers);

}  // namespace assets
