// NAME.PCX: the title card that ends the intro: the show's name in glowing serif capitals
// above the lit rim of a planet.
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/lettering.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"

namespace assets {
namespace {

// MakeName() builds the card from back to front on one canvas: stars, planet and its light, title,
// then the small line beneath. The distance d from the planet's edge steers the lower scene, its
// sign choosing ground or sky and its size setting how far the light has faded. The finished
// canvas is shrunk by kScale and reduced to at most 256 colours for the PCX.
constexpr int kScale = 2;
constexpr int kW = 320 * kScale, kH = 200 * kScale;

Bytes MakeName() {
    Canvas c(kW, kH, Rgb8(2, 2, 8));
    // The stars go in before the planet: the ground overwrites those behind it, while the sky
    // branch keeps them, dimmed by up to half at the rim.
    AddStars(c, 0x4A3E, 300, kScale);
    // A planet below the horizon, its rim lit by a sun behind it.
    const double pcx = kW / 2.0, pcy = 520.0 * kScale, pr = 380.0 * kScale;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The disc's top is at final row 520 - 380 = 140, and its edge leaves the picture's
            // sides near row 175.
            const double d = std::hypot(x - pcx, y - pcy) - pr;  // < 0 inside
            const double fx = (x - pcx) / kW;
            if (d < 0) {
                const double surface =
                    FractalValue(x / (30.0 * kScale), y / (9.0 * kScale), 5, 0.55, 0x4A3F);
                Colour ground = Mix(Rgb8(6, 4, 12), Rgb8(40, 22, 30), surface);
                // Light grazing the limb.
                ground += Rgb8(255, 120, 50) *
                          (0.7 * std::exp(d / (10.0 * kScale)) * std::exp(-fx * fx * 6));
                c.at(x, y) = ground;
            } else {
                // The glow falls to 1/e at 26 final pixels from the edge, the rim light already at
                // 3; towards the picture's sides they also weaken, to about 0.47 and 0.11.
                const double glow = std::exp(-d / (26.0 * kScale)) * std::exp(-fx * fx * 3);
                const double rim = std::exp(-d / (3.0 * kScale)) * std::exp(-fx * fx * 9);
                c.at(x, y) = c.at(x, y) * (1 - 0.5 * glow) + Rgb8(255, 110, 40) * (0.55 * glow) +
                             Rgb8(255, 230, 170) * (0.9 * rim);
            }
        }

    Font serif("DejaVuSerif-Bold.ttf"), sans("DejaVuSans.ttf");
    TextStyle title;
    title.pixelHeight = 60 * kScale;
    title.letterSpacing = 6 * kScale;
    title.embolden = 1 * kScale;
    // The fit comes before the mask and the chrome, since both work from the fitted style.
    title = FitWidth(serif, "ZORVEN", title, 270 * kScale);
    const double baseline = 98 * kScale;
    const Field text = TextMask(serif, "ZORVEN", title, kW, kH, kW / 2.0, baseline);
    AddGlow(c, text, 16 * kScale, Rgb8(255, 90, 20) * 0.9);
    PaintOutline(c, text, 2 * kScale, Rgb8(30, 6, 2));
    ChromeStyle molten;
    molten.bevel = 5 * kScale;
    molten.depth = 2.5;
    molten.environment = {{0.0, Rgb8(255, 255, 230)},
                          {0.3, Rgb8(255, 220, 110)},
                          {0.5, Rgb8(250, 140, 30)},
                          {0.7, Rgb8(190, 50, 10)},
                          {1.0, Rgb8(90, 10, 4)}};
    molten.top = baseline - title.pixelHeight * 0.72;
    molten.bottom = baseline;
    molten.shiftTop = -0.3;
    molten.shiftBottom = 0.3;
    molten.highlight = 0.5;
    PaintChrome(c, text, molten);

    TextStyle sub;
    sub.pixelHeight = 10 * kScale;
    sub.letterSpacing = 3.2 * kScale;
    c.Paint(TextMask(sans, "A DEMONSTRATION IN NINE PARTS", sub, kW, kH, kW / 2.0, 124 * kScale),
            Rgb8(255, 200, 150));

    Indexed picture(320, 200);
    picture.pixels = QuantizeInto(Downsample(c, kScale), picture.palette, 0, 256);
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("NAME.PCX", MakeName);

}  // namespace assets
