// The tunnel's two lookup pictures: for every screen pixel the texture column (angle around
// the tunnel axis, XCOORD.PCX) and the texture row (depth along it, YCOORD.PCX).
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"

namespace assets {
namespace {

constexpr int kWidth = 320, kHeight = 200;
// The vanishing point of the tunnel.
constexpr int kCentreX = 162, kCentreY = 102;

// The hole at the vanishing point, which the tunnel never draws: a disc of radius 21, very
// slightly squared toward its axes (exponent 1.82 instead of 2), 1,325 pixels in all.
bool InHole(int dx, int dy) {
    constexpr double kExponent = 1.82;
    return std::pow(std::abs(dx), kExponent) + std::pow(std::abs(dy), kExponent) <=
           std::pow(21.0, kExponent) + 1e-9;
}

// Texture row for a distance from the centre: a wall seen in perspective, rows packed tight
// near the vanishing point and spreading toward the screen edge (30 at distance 24, 135 at 42,
// 216 at 90, 255 in the corners).
int DepthAt(double distance) {
    const double v = 292.2 - 7046.0 / (distance + 2.9);
    return static_cast<int>(std::lround(std::clamp(v, 1.0, 255.0)));
}

// Texture column for a direction: a full turn is 256 units, clockwise on the screen, 66 to the
// right, 130 below, 194 to the left. 0 is kept for the hole, so the one step of the turn that
// would round to 0 (just left of straight up) takes 255.
int AngleAt(int dx, int dy) {
    double theta = std::atan2(static_cast<double>(dx), static_cast<double>(-dy));
    if (theta < 0) theta += 2 * M_PI;
    int a = static_cast<int>(std::lround(theta * 256.0 / (2 * M_PI) + 2.0)) & 255;
    return a == 0 ? 255 : a;
}

Bytes MakeMap(bool angle) {
    Indexed map(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - kCentreX, dy = y - kCentreY;
            if (InHole(dx, dy)) continue;
            map.at(x, y) =
                static_cast<std::uint8_t>(angle ? AngleAt(dx, dy) : DepthAt(std::hypot(dx, dy)));
        }
    }
    // The palette never reaches the screen in the show except for entry 0 (black, the colour of
    // the freshly cleared screen while the maps load); it makes the maps readable as pictures:
    // a colour wheel for the angle, a blue-white ramp for the depth.
    if (angle) {
        RampInto(map.palette, 1, 255,
                 {{0.0, Rgb8(255, 60, 60)},
                  {0.25, Rgb8(250, 230, 60)},
                  {0.5, Rgb8(60, 220, 110)},
                  {0.75, Rgb8(70, 110, 255)},
                  {1.0, Rgb8(255, 60, 200)}});
    } else {
        RampInto(map.palette, 1, 255,
                 {{0.0, Rgb8(10, 10, 40)}, {0.6, Rgb8(90, 140, 220)}, {1.0, Rgb8(255, 255, 255)}});
    }
    map.palette[0] = {0, 0, 0};
    return WritePcx(map);
}

Bytes MakeAngleMap() {
    return MakeMap(true);
}
Bytes MakeDepthMap() {
    return MakeMap(false);
}

}  // namespace

ZORVEN_ASSET("XCOORD.PCX", MakeAngleMap);
ZORVEN_ASSET("YCOORD.PCX", MakeDepthMap);

}  // namespace assets
