// The pattern band's tile ("Pattern.pcx"): a 64 x 64 panel of brushed tread plate with a
// bevelled rim and four rivets, in the dark half of the steel ramp. The picture (320 x 256)
// holds the tile five times across and four times down; the member pages use its top-left
// corner.
#include <algorithm>
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/memberlist_palette.h"

namespace assets::memberlist {
namespace {

constexpr int kTile = 64;
constexpr double kLightX = -0.6, kLightY = -0.8;  // from the upper left

// Height of the raised lozenges of the tread plate: a 16-pixel lattice, the lozenges turning
// a quarter turn from one cell to the next.
double Tread(double x, double y) {
    const int cx = static_cast<int>(std::floor(x / 16)), cy = static_cast<int>(std::floor(y / 16));
    const double lx = x - cx * 16 - 7.5, ly = y - cy * 16 - 7.5;
    const double s = ((cx + cy) & 1) ? 1 : -1;
    const double u = (lx + s * ly) * 0.7071, v = (lx - s * ly) * 0.7071;
    const double d = std::fabs(u) / 6.5 + std::fabs(v) / 2.6;
    return SmoothStep(1.0, 0.4, d);
}

double Rivet(double x, double y) {
    double h = 0;
    for (double rx : {5.5, 57.5})
        for (double ry : {5.5, 57.5}) {
            const double d = std::hypot(x - rx, y - ry) / 3.2;
            if (d < 1) h = std::max(h, std::sqrt(1 - d * d));
        }
    return h;
}

int TilePixel(int x, int y) {
    // Brushed grain: streaks along the rows.
    const double grain = FractalValue(x / 16.0, y / 1.5, 3, 0.5, 61, {4, 43}) - 0.5;
    double level = 15 + 4 * grain;
    // The lozenges and rivets, lit from the upper left by their slopes.
    auto relief = [](double x, double y) { return Tread(x, y) * 1.0 + Rivet(x, y) * 1.6; };
    const double hx = relief(x + 0.5, y) - relief(x - 0.5, y);
    const double hy = relief(x, y + 0.5) - relief(x, y - 0.5);
    level -= 16 * (hx * kLightX + hy * kLightY);
    level += 1.5 * relief(x, y);
    // The rim: a bright upper and left edge, a dark lower and right one.
    if (x == 0 || y == 0)
        level = 25;
    else if (x == kTile - 1 || y == kTile - 1)
        level = 2;
    else if (x == 1 || y == 1)
        level = std::max(level, 20.0);
    else if (x == kTile - 2 || y == kTile - 2)
        level = std::min(level, 6.0);
    return kSteel.first + std::clamp(static_cast<int>(std::lround(level)), 3, 26) - 1;
}

Bytes MakePattern() {
    Indexed tile(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) tile.at(x, y) = static_cast<std::uint8_t>(TilePixel(x, y));
    Indexed sheet(320, 256);
    sheet.palette = MemberPalette();
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) sheet.at(x, y) = tile.at(x % kTile, y % kTile);
    return WritePcx(sheet);
}

}  // namespace
}  // namespace assets::memberlist

ZORVEN_ASSET("PATTERN.PCX", assets::memberlist::MakePattern);
