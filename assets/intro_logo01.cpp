// LOGO01.PCX: the first picture of the show, the group's name in chrome over deep space.
#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/lettering.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"

namespace assets {
namespace {

// Space() fills a canvas with the backdrop, and MakeLogo01() draws the lettering over it, shrinks
// the result and returns it as PCX bytes. All drawing goes to that one canvas, so the order of the
// paint calls is the stacking order. Lengths are given in final pixels times kScale, so the layout
// holds if kScale changes.
constexpr int kScale = 2;  // drawn at twice the size, then shrunk
constexpr int kW = 320 * kScale, kH = 200 * kScale;

Canvas Space() {
    Canvas c(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double fx = double(x) / kW, fy = double(y) / kH;
            // A dark blue sky, a band of violet nebula across it.
            Colour base = Mix(Rgb8(4, 6, 22), Rgb8(10, 4, 26), fy);
            const double cloud = FractalValue(fx * 5, fy * 3.2, 5, 0.55, 0x10601);
            // The band's middle lies at fy = 0.67 on the left edge and 0.49 on the right, so it
            // climbs to the right.
            const double band = std::exp(-std::pow((fy - 0.58 + 0.18 * (fx - 0.5)) / 0.22, 2));
            const double n = SmoothStep(0.35, 0.85, cloud) * band;
            base += Mix(Rgb8(60, 20, 90), Rgb8(20, 60, 120),
                        FractalValue(fx * 3, fy * 3, 3, 0.5, 0x10602)) *
                    (0.75 * n);
            c.at(x, y) = base;
        }
    // The loop above assigns every pixel, so the stars have to come after it.
    AddStars(c, 0x10603, 420, kScale);
    return c;
}

Bytes MakeLogo01() {
    Canvas c = Space();
    Font bold("DejaVuSans-Bold.ttf"), sans("DejaVuSans.ttf");

    TextStyle big;
    big.pixelHeight = 92 * kScale;
    big.embolden = 3 * kScale;
    big.slant = 0.16;
    big.letterSpacing = -3 * kScale;
    big.stretchX = 0.92;
    big = FitWidth(bold, "ZORVEN", big, 286 * kScale);
    const double baseline = 118 * kScale;
    const Field logo = TextMask(bold, "ZORVEN", big, kW, kH, kW / 2.0, baseline);

    // The mask is grown by 3 to take in the 2.5 wide outline, so the shadow falls from the
    // outlined shape.
    PaintShadow(c, Grow(logo, 3 * kScale), 5 * kScale, 6 * kScale, 4 * kScale, 0.8);
    AddGlow(c, logo, 14 * kScale, Rgb8(40, 90, 200) * 0.9);
    PaintOutline(c, logo, 2.5 * kScale, Rgb8(8, 10, 30));

    ChromeStyle chrome;
    chrome.bevel = 6 * kScale;
    chrome.depth = 3.0;
    chrome.environment = {{0.00, Rgb8(20, 40, 120)},   {0.30, Rgb8(90, 150, 235)},
                          {0.47, Rgb8(235, 245, 255)}, {0.50, Rgb8(70, 40, 30)},
                          {0.62, Rgb8(150, 80, 40)},   {0.82, Rgb8(245, 170, 80)},
                          {1.00, Rgb8(255, 240, 200)}};
    // Uses the height left by FitWidth, so the gradient must be set up after the fit.
    chrome.top = baseline - big.pixelHeight * 0.73;
    chrome.bottom = baseline;
    chrome.shiftTop = -0.28;
    chrome.shiftBottom = 0.30;
    PaintChrome(c, logo, chrome);
    AddGlint(c, 52 * kScale, 70 * kScale, 16 * kScale, Rgb8(255, 255, 255));
    AddGlint(c, 262 * kScale, 114 * kScale, 9 * kScale, Rgb8(200, 220, 255));

    // The tag line under the logo, between two hairlines.
    TextStyle small;
    small.pixelHeight = 10 * kScale;
    small.letterSpacing = 4 * kScale;
    const Field tag = TextMask(sans, "PRODUCTIONS", small, kW, kH, kW / 2.0, 146 * kScale);
    c.Paint(tag, Rgb8(170, 190, 230));
    for (int x = 0; x < kW; ++x) {
        const double fx = std::fabs(x - kW / 2.0) / (kW / 2.0);
        // Leaves a gap for the words and stops where the fade reaches zero: the lines run from
        // about 83 to 198 canvas pixels either side of the centre.
        if (fx < 0.26 || fx > 0.62) continue;
        const double fade = 1 - SmoothStep(0.4, 0.62, fx);
        // Fills all the canvas rows (284 and 285) that shrink into final row 142, so the hairline
        // keeps its full strength.
        for (int dy = 0; dy < kScale; ++dy)
            c.at(x, 142 * kScale + dy) = Mix(c.at(x, 142 * kScale + dy), Rgb8(120, 140, 200), fade);
    }

    const Canvas small1 = Downsample(c, kScale);
    Indexed picture(320, 200);
    picture.pixels = QuantizeInto(small1, picture.palette, 0, 256);
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("LOGO01.PCX", MakeLogo01);

}  // namespace assets
