// PRESENT.PCX: "presents", in silver italics on a streak of light. The picture is 256 rows
// tall; the intro shows its top 200, the rest carries the backdrop on.
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/lettering.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"

namespace assets {
namespace {

// MakePresent() computes the backdrop pixel by pixel, adds stars, then lays the word over the
// streak and writes the PCX. The streak's row cy anchors the rest: the backdrop's brightness falls
// off from it, and the baseline, the metal's gradient and the glint are placed relative to it.
// Backdrop and lettering share one canvas, so later calls paint over earlier ones.
constexpr int kScale = 2;
constexpr int kW = 320 * kScale, kH = 256 * kScale;

Bytes MakePresent() {
    Canvas c(kW, kH);
    const double cy = 96 * kScale;  // the streak's row
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double fx = (x - kW / 2.0) / kW, fy = (y - cy) / kH;
            const double haze =
                FractalValue(x / (70.0 * kScale), y / (40.0 * kScale), 4, 0.5, 0x9E5);
            // At the top row fy is -0.375, so exp(-4.2) leaves only about 0.015 of the lighter
            // blue; the haze shows mainly near the streak.
            Colour base =
                Mix(Rgb8(2, 3, 12), Rgb8(8, 14, 40), std::exp(-fy * fy * 30) * (0.6 + 0.4 * haze));
            // The streak: a long thin line of light with a wide soft halo.
            const double line =
                std::exp(-std::pow((y - cy) / (1.2 * kScale), 2)) * std::exp(-fx * fx * 7);
            const double halo =
                std::exp(-std::pow((y - cy) / (22.0 * kScale), 2)) * std::exp(-fx * fx * 5);
            base += Rgb8(120, 170, 255) * (0.9 * line + 0.25 * halo);
            c.at(x, y) = base;
        }
    // Comes after the loop, which assigns every pixel and would wipe out stars drawn earlier.
    AddStars(c, 0x9E6, 160, kScale);

    Font italic("DejaVuSerif-BoldItalic.ttf");
    TextStyle style;
    style.pixelHeight = 50 * kScale;
    style.letterSpacing = 1 * kScale;
    style = FitWidth(italic, "presents", style, 220 * kScale);
    // Sets the baseline below the streak, so the light crosses behind the letters: at a fitted
    // height of 100 it lies 22 canvas pixels under cy.
    const double baseline = cy + style.pixelHeight * 0.22;
    const Field text = TextMask(italic, "presents", style, kW, kH, kW / 2.0, baseline);
    PaintShadow(c, text, 3 * kScale, 4 * kScale, 4 * kScale, 0.75);
    AddGlow(c, text, 10 * kScale, Rgb8(60, 110, 255) * 0.8);
    PaintOutline(c, text, 1.5 * kScale, Rgb8(6, 8, 24));
    ChromeStyle silver;
    silver.bevel = 3.5 * kScale;
    silver.depth = 3;
    silver.environment = {{0.0, Rgb8(40, 50, 90)},     {0.35, Rgb8(170, 190, 230)},
                          {0.48, Rgb8(255, 255, 255)}, {0.52, Rgb8(60, 70, 100)},
                          {0.75, Rgb8(150, 160, 190)}, {1.0, Rgb8(230, 235, 250)}};
    silver.top = baseline - style.pixelHeight * 0.55;
    silver.bottom = baseline;
    silver.shiftTop = -0.25;
    silver.shiftBottom = 0.25;
    PaintChrome(c, text, silver);
    AddGlint(c, kW / 2.0 + 92 * kScale, cy - 18 * kScale, 14 * kScale, Rgb8(230, 240, 255));

    // The 256 rows match kH / kScale; the index array replaces picture.pixels whole, so the two
    // sizes must agree.
    Indexed picture(320, 256);
    picture.pixels = QuantizeInto(Downsample(c, kScale), picture.palette, 0, 256);
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("PRESENT.PCX", MakePresent);

}  // namespace assets
