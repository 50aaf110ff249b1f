// The sky over the island ("sun.pcx"): a blue gradient with the sun and drifting clouds over
// the horizon; from row 118 down the plain blue of the far sea.
#include <algorithm>
#include <cmath>

#include "assets/asset.h"
#include "assets/landscape_terrain.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"

namespace assets::landscape {
namespace {

constexpr int kHorizonRow = 118;  // first row of the plain far-sea blue
constexpr double kSunX = 62, kSunY = 30, kSunRadius = 8.5;

// 4 x 4 ordered dither thresholds in (0, 1).
double Bayer(int x, int y) {
    static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (kMatrix[y & 3][x & 3] + 0.5) / 16.0;
}

// A fractional ramp position turned into an index by the dither.
int Dithered(double position, int x, int y) {
    const double f = std::floor(position);
    return static_cast<int>(f) + (position - f > Bayer(x, y) ? 1 : 0);
}

Bytes MakeSky() {
    Indexed sky(kMapWidth, kMapHeight);
    sky.palette = TerrainPalette();
    for (int y = 0; y < kMapHeight; ++y) {
        for (int x = 0; x < kMapWidth; ++x) {
            if (y >= kHorizonRow) {
                sky.at(x, y) = kFarSea;
                continue;
            }
            const double t = double(y) / (kHorizonRow - 1);
            // The sun's glow lightens the blue around it.
            const double sd = std::hypot(x - kSunX, (y - kSunY) * 1.15);
            const double glow = std::exp(-sd / 38.0);
            double blue = kSkyZenith + (kSkyHorizon - 1 - kSkyZenith) * std::pow(t, 1.6);
            blue = std::min<double>(kSkyHorizon, blue + 20 * glow);
            int c = 0;

            // Clouds on a layer seen in perspective: squeezed towards the horizon. Around a
            // cloud the blue pales; inside, the cloud is lit from above and from the sun.
            const double depth = 60.0 / (kHorizonRow + 40 - y);
            const double u = (x - 160) / 160.0 * depth * 2.2 + 3.1;
            const double v = depth * 2.6;
            auto density = [&](double vv) {
                return FractalGradient(u * 1.5, vv * 3.0, 5, 0.5, 51) + 0.3 * (t - 0.4) -
                       0.5 * SmoothStep(0.8, 1.0, t);
            };
            const double d = density(v);
            constexpr double kEdge = 0.12;
            if (d < kEdge) {
                c = Dithered(
                    std::min<double>(kSkyHorizon, blue + 14 * SmoothStep(kEdge - 0.2, kEdge, d)), x,
                    y);
            } else {
                const double above = density(v - 0.04);
                double lit = 0.62 + 2.2 * (d - above) + 0.9 * (d - kEdge) + 0.3 * glow;
                lit = std::clamp(lit, 0.0, 1.0);
                c = Dithered(kCloudShadow + (kWhite - 1 - kCloudShadow) * lit, x, y);
            }
            // The sun: a white disc with a soft rim.
            if (sd < kSunRadius)
                c = kWhite;
            else if (sd < kSunRadius + 3)
                c = std::max(c, Dithered(244 + (kSunRadius + 3 - sd) * 3.6, x, y));
            sky.at(x, y) = static_cast<std::uint8_t>(std::clamp(c, 1, 255));
        }
    }
    return WritePcx(sky);
}

}  // namespace
}  // namespace assets::landscape

ZORVEN_ASSET("SUN.PCX", assets::landscape::MakeSky);
