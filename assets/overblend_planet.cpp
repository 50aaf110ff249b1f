// PLOVIK2.PCX: the overblend part's 16-level picture, a ringed planet with a moon among a
// few stars. Pixel values 0..15 are brightness steps: the part turns value v into the first
// register of gradient block v and adds the picture's values along the gradients, so smooth
// ramps of values give smooth blends. The palette shows the picture as the part's first scene
// does (value v in register 17v of its block palette).
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/lib/random.h"
#include "assets/lib/render3d.h"

namespace assets {
namespace {

constexpr int kW = 320, kH = 200;

// The ring seen from above its plane: an ellipse band, tilted.
struct Ring {
    double cx, cy, tilt, squash, inner, outer;
    // The ring's radius at a point, and whether the point lies on the near half.
    bool At(double x, double y, double& radius, bool& near) const {
        const double dx = x - cx, dy = y - cy;
        const double c = std::cos(tilt), s = std::sin(tilt);
        const double u = dx * c + dy * s, v = (-dx * s + dy * c) / squash;
        radius = std::hypot(u, v);
        near = v > 0;
        return radius >= inner && radius <= outer;
    }
};

Bytes MakePlanet() {
    Field level(kW, kH);
    const double px = 138, py = 100, pr = 62;  // the planet
    const Ring ring{px, py, -0.32, 0.28, 78, 122};
    const Vec3 light =
        Normalize(Vec3{-0.6, -0.45, 0.66});  // from the upper left, toward the viewer

    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The VGA shows pixels 1.2 times as tall as wide: the picture is drawn in screen
            // proportions, so the planet is round on the screen.
            const double sx = x + 0.5, sy = (y + 0.5 - py) * 1.2 + py;
            double value = 0;
            double r;
            bool near;
            const bool onRing = ring.At(sx, sy, r, near);
            const double d = std::hypot(sx - px, sy - py);
            const bool onPlanet = d < pr;
            double ringValue = 0;
            if (onRing) {
                // Bands of dust: brighter toward the middle of the ring, a dark gap in it.
                const double t = (r - ring.inner) / (ring.outer - ring.inner);
                const double gap = SmoothStep(0.52, 0.56, t) * (1 - SmoothStep(0.60, 0.64, t));
                ringValue = (0.45 + 0.5 * std::sin(t * M_PI)) * (1 - 0.8 * gap) *
                            (0.85 + 0.15 * std::sin(r * 0.9));
                // The planet's shadow on the far half of the ring.
                if (!near && sx > px) ringValue *= 0.55;
            }
            if (onPlanet && !(onRing && near)) {
                const double nx = (sx - px) / pr, ny = (sy - py) / pr;
                const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
                const double lambert = std::max(0.0, nx * light.x + ny * light.y + nz * light.z);
                // Cloud bands across the planet, bent by its curvature.
                const double lat = ny + 0.25 * nx * ny;
                const double bands =
                    0.5 + 0.5 * std::sin(lat * 11 +
                                         1.5 * FractalGradient(nx * 2, lat * 8, 3, 0.5, 0x910));
                value = 0.12 + 0.88 * lambert * (0.72 + 0.28 * bands);
                // The ring's shadow across the planet.
                double sr;
                bool sn;
                if (ring.At(sx + 10, sy + 26, sr, sn)) value *= 0.6;
            } else if (onRing) {
                value = ringValue;
            }
            level.at(x, y) = value;
        }

    // A small moon at the upper right and a scatter of stars in the empty sky.
    const double mx = 262, my = 46, mr = 17;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double sx = x + 0.5, sy = (y + 0.5 - my) * 1.2 + my;
            const double d = std::hypot(sx - mx, sy - my);
            if (d < mr) {
                const double nx = (sx - mx) / mr, ny = (sy - my) / mr,
                             nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
                const double crater = FractalValue(nx * 3 + 5, ny * 3, 3, 0.5, 0x911);
                level.at(x, y) = std::max(0.0, nx * light.x + ny * light.y + nz * light.z) *
                                 (0.8 + 0.3 * crater);
            }
        }
    Random random(0x912);
    for (int i = 0; i < 70; ++i) {
        const int x = random.Range(0, kW - 1), y = random.Range(0, kH - 1);
        if (level.at(x, y) > 0) continue;
        level.at(x, y) = random.Uniform(0.3, 1.0);
    }

    Indexed picture(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            picture.at(x, y) =
                static_cast<std::uint8_t>(std::clamp(std::lround(level.at(x, y) * 15), 0L, 15L));
    // Register 17v as the part's block palette has it: position v of gradient block v.
    for (int v = 0; v < 16; ++v) {
        const int r = 3 * v * v / 16, g = v * (16 - v) / 4, b = v + 3 * v * v / 16;
        picture.palette[v] = v == 15
                                 ? Rgb{45, 0, 60}
                                 : Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint8_t>(b)};
    }
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("PLOVIK2.PCX", MakePlanet);

}  // namespace assets
