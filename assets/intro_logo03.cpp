// LOGO03.PCX: the emblem that turns and zooms over the intro's plasma: a gold medallion with
// the show's name around its rim and a Z in the middle, the space between open (colour 0 is
// transparent there). The texture is 256 x 256 and repeats, and the intro's view turns about
// texel (64, 78), so the emblem is centred there, wrapping over the tile's edges; columns
// 256..319 stay empty and colours 240..255 are left to the plasma.
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/lettering.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"

namespace assets {
namespace {

constexpr int kScale = 2;
constexpr int kTile = 256, kW = kTile * kScale;
constexpr double kCx = kW / 2.0, kCy = kW / 2.0;
// Where the intro's view turns: the emblem's centre goes there.
constexpr int kPivotU = 64, kPivotV = 78;

const std::vector<ColourStop> kGold = {{0.00, Rgb8(60, 30, 8)},     {0.25, Rgb8(150, 95, 25)},
                                       {0.45, Rgb8(255, 215, 110)}, {0.52, Rgb8(255, 250, 215)},
                                       {0.60, Rgb8(200, 130, 40)},  {0.80, Rgb8(110, 55, 15)},
                                       {1.00, Rgb8(230, 160, 60)}};

// The name set round a circle: a straight strip of text bent onto the ring between radii
// `inner` and `outer`, letters upright with their feet toward the centre.
Field RingText(Font& font, std::string_view text, double inner, double outer) {
    TextStyle style;
    style.pixelHeight = (outer - inner) * 1.25;
    style.letterSpacing = 1.5 * kScale;
    const double length = 2 * M_PI * (inner + outer) / 2;
    const Coverage strip0 = RenderText(font, text, style, 0);
    // Stretch the strip to the circumference.
    Field strip(static_cast<int>(length), static_cast<int>(outer - inner));
    const Field src = FieldFromCoverage(strip0);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x)
            strip.at(x, y) = src.Sample(x * double(src.width) / strip.width,
                                        y * double(src.height) / strip.height);
    Field ring(kW, kW);
    for (int y = 0; y < kW; ++y)
        for (int x = 0; x < kW; ++x) {
            const double dx = x + 0.5 - kCx, dy = y + 0.5 - kCy;
            const double r = std::hypot(dx, dy);
            if (r < inner || r >= outer) continue;
            double theta = std::atan2(dx, -dy);  // clockwise from the top
            if (theta < 0) theta += 2 * M_PI;
            ring.at(x, y) = strip.Sample(theta / (2 * M_PI) * strip.width, outer - r);
        }
    return ring;
}

Field Disc(double r0, double r1) {
    Field f(kW, kW);
    for (int y = 0; y < kW; ++y)
        for (int x = 0; x < kW; ++x) {
            const double r = std::hypot(x + 0.5 - kCx, y + 0.5 - kCy);
            f.at(x, y) = Clamp01(r1 - r + 0.5) * Clamp01(r - r0 + 0.5);
        }
    return f;
}

Bytes MakeLogo03() {
    Font bold("DejaVuSans-Bold.ttf"), serif("DejaVuSerif-Bold.ttf");
    Canvas c(kW, kW, Rgb8(10, 8, 20));

    // The rim: a bevelled gold ring, the name engraved into it, a thin inner ring.
    const double rimOuter = 112 * kScale, rimInner = 88 * kScale;
    const Field rim = Disc(rimInner, rimOuter);
    const Field inner = Disc(74 * kScale, 80 * kScale);
    const Field words = RingText(serif, "ZORVEN \xE2\x80\xA2 ZORVEN \xE2\x80\xA2 ",
                                 rimInner + 5 * kScale, rimOuter - 4 * kScale);

    ChromeStyle gold;
    gold.bevel = 5 * kScale;
    gold.depth = 2.5;
    gold.environment = kGold;
    gold.light = {0.6, 0.7, 0.5};
    gold.top = kCy - rimOuter;
    gold.bottom = kCy + rimOuter;
    gold.shiftTop = -0.2;
    gold.shiftBottom = 0.2;
    PaintShadow(c, Union(rim, inner), 3 * kScale, 4 * kScale, 3 * kScale, 0.7);
    PaintChrome(c, rim, gold);
    PaintChrome(c, inner, gold);
    // Engraving: the letters sunk into the rim, dark with a light lower edge.
    const Field engraved = Blur(words, 1, 1);
    for (int y = 0; y < kW; ++y)
        for (int x = 0; x < kW; ++x) {
            const double e = engraved.at(x, y);
            if (e <= 0) continue;
            c.at(x, y) = Mix(c.at(x, y), Rgb8(70, 32, 6), Clamp01(e * 1.2));
        }

    // The monogram: a slanted Z, cut from the same metal, with a dark outline.
    TextStyle mono;
    mono.pixelHeight = 150 * kScale;
    mono.embolden = 4 * kScale;
    mono.slant = 0.12;
    const Field z = TextMask(bold, "Z", mono, kW, kW, kCx + 4 * kScale, kCy + 54 * kScale);
    const Field zOutline = Grow(z, 3 * kScale);
    PaintShadow(c, zOutline, 4 * kScale, 5 * kScale, 3 * kScale, 0.7);
    PaintOutline(c, z, 3 * kScale, Rgb8(40, 16, 4));
    ChromeStyle zGold = gold;
    zGold.bevel = 7 * kScale;
    zGold.top = kCy - 60 * kScale;
    zGold.bottom = kCy + 60 * kScale;
    zGold.shiftTop = -0.3;
    zGold.shiftBottom = 0.3;
    PaintChrome(c, z, zGold);
    AddGlint(c, kCx - 44 * kScale, kCy - 50 * kScale, 14 * kScale, Rgb8(255, 250, 220));
    AddGlint(c, kCx + 76 * kScale, kCy - 78 * kScale, 10 * kScale, Rgb8(255, 240, 200));

    const Field alpha = Union(Union(rim, inner), zOutline);
    // Shrink, then roll the tile so that the emblem's centre is on the pivot texel.
    const Canvas small = Downsample(c, kScale);
    Field a(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double s = 0;
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx) s += alpha.at(x * kScale + dx, y * kScale + dy);
            a.at(x, y) = s / (kScale * kScale);
        }
    Canvas rolled(kTile, kTile);
    std::vector<std::uint8_t> use(kTile * kTile);
    constexpr int kRollX = kPivotU - kTile / 2, kRollY = kPivotV - kTile / 2;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const int sx = ((x - kRollX) % kTile + kTile) % kTile,
                      sy = ((y - kRollY) % kTile + kTile) % kTile;
            rolled.at(x, y) = small.at(sx, sy);
            use[y * kTile + x] = a.at(sx, sy) >= 0.4;
        }

    Indexed picture(320, 256);
    const auto indices = QuantizeInto(rolled, picture.palette, 1, 239, use, 0);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) picture.at(x, y) = indices[y * kTile + x];
    picture.palette[0] = {0, 0, 0};
    // The intro puts its blue plasma ramp into 240..255; the file carries the same.
    for (int i = 0; i < 16; ++i)
        picture.palette[240 + i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                                    static_cast<std::uint8_t>(4 * i)};
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("LOGO03.PCX", MakeLogo03);

}  // namespace assets
