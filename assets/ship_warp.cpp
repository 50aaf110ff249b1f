// TEST1701.PCX: the still picture before the landscape flight: a spaceship coming out of the
// streaks of light of a jump through space. The ship is an invented design (a long wedge
// hull, swept wings with two engine pods, a raised bridge) modelled here as triangles and
// rendered with light from the streaks.
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"
#include "assets/lib/random.h"
#include "assets/lib/render3d.h"

namespace assets {
namespace {

constexpr int kScale = 2;
constexpr int kW = 320 * kScale, kH = 200 * kScale;

enum Material { kHull, kWing, kPod, kBridge, kExhaust };

// A body swept along the x axis (the ship's length): cross sections of a rounded rectangle
// (superellipse) whose half width and half height follow `profile`; closed at both ends.
template <typename Profile>
Mesh Loft(double x0, double x1, int sections, int around, double roundness, Profile profile,
          int material) {
    Mesh m;
    for (int s = 0; s <= sections; ++s) {
        const double t = double(s) / sections;
        double w, h, lift;
        profile(t, w, h, lift);
        for (int k = 0; k < around; ++k) {
            const double a = 2 * M_PI * k / around;
            const double c = std::cos(a), sn = std::sin(a);
            const double e = 2.0 / roundness;
            const double y = std::copysign(std::pow(std::fabs(sn), e), sn) * h;
            const double z = std::copysign(std::pow(std::fabs(c), e), c) * w;
            m.vertices.push_back({x0 + (x1 - x0) * t, -y - lift, z});
        }
    }
    auto at = [around](int s, int k) { return s * around + (k % around); };
    for (int s = 0; s < sections; ++s)
        for (int k = 0; k < around; ++k) {
            m.faces.push_back({at(s, k), at(s + 1, k), at(s + 1, k + 1)});
            m.faces.push_back({at(s, k), at(s + 1, k + 1), at(s, k + 1)});
        }
    for (int end = 0; end < 2; ++end) {
        const int s = end == 0 ? 0 : sections;
        Vec3 centre{};
        for (int k = 0; k < around; ++k) centre = centre + m.vertices[at(s, k)] * (1.0 / around);
        const int c = static_cast<int>(m.vertices.size());
        m.vertices.push_back(centre);
        for (int k = 0; k < around; ++k) m.faces.push_back({c, at(s, k), at(s, k + 1)});
    }
    m.material.assign(m.faces.size(), material);
    return m;
}

// A flat plate from a polygon in the x-z plane, `thickness` high.
Mesh Plate(const std::vector<std::pair<double, double>>& outline, double y, double thickness,
           int material) {
    Mesh m;
    const int n = static_cast<int>(outline.size());
    for (int side = 0; side < 2; ++side)
        for (const auto& [x, z] : outline)
            m.vertices.push_back({x, y + (side ? thickness / 2 : -thickness / 2), z});
    for (int k = 1; k + 1 < n; ++k) {  // the outlines used are convex
        m.faces.push_back({0, k, k + 1});
        m.faces.push_back({n, n + k + 1, n + k});
    }
    for (int k = 0; k < n; ++k) {
        const int a = k, b = (k + 1) % n;
        m.faces.push_back({a, b, n + b});
        m.faces.push_back({a, n + b, n + a});
    }
    m.material.assign(m.faces.size(), material);
    return m;
}

Mesh Ship() {
    Mesh ship;
    // The hull: 240 long, widest behind the middle, a wedge nose, a flat belly.
    ship.Append(Loft(
        -110, 130, 24, 28, 3.0,
        [](double t, double& w, double& h, double& lift) {
            const double nose = std::pow(std::max(0.0, 1 - t), 0.6);
            w = 6 + 30 * nose * (0.7 + 0.3 * std::sin(M_PI * std::min(1.0, t + 0.35)));
            h = 4 + 15 * nose;
            lift = 3 * t;
        },
        kHull));
    // The bridge: a low dome on the spine.
    ship.Append(Loft(
        -40, 40, 10, 20, 2.2,
        [](double t, double& w, double& h, double& lift) {
            const double s = std::sin(M_PI * t);
            w = 2 + 14 * std::pow(s, 0.6);
            h = 2 + 9 * std::pow(s, 0.6);
            lift = 14;
        },
        kBridge));
    // Swept wings, and the engine pods at their roots.
    for (int side : {-1, 1}) {
        ship.Append(Plate(
            {{60, side * 20.0}, {-70, side * 20.0}, {-100, side * 120.0}, {-70, side * 124.0}}, 2,
            5, kWing));
        Mesh pod = Loft(
            -120, 30, 12, 18, 2.0,
            [](double t, double& w, double& h, double& lift) {
                const double s = std::min(1.0, std::min(t * 6, (1 - t) * 3 + 0.35));
                w = h = 4 + 9 * std::sqrt(std::max(0.0, s));
                lift = 0;
            },
            kPod);
        for (auto& v : pod.vertices) v = v + Vec3{0, 4, side * 52.0};
        ship.Append(pod);
    }
    // A tail fin.
    Mesh fin = Plate({{-60, 0}, {-110, 0}, {-118, 34}, {-95, 34}}, 0, 4, kWing);
    for (auto& v : fin.vertices) v = Vec3{v.x, -14 - v.z, v.y};
    ship.Append(fin);
    return ship;
}

Bytes MakeShip() {
    Canvas c(kW, kH, Rgb8(1, 1, 6));
    AddStars(c, 0x1701, 260, kScale);

    // The streaks of light radiate from the point the ship comes from.
    const double vx = 214 * kScale, vy = 80 * kScale;
    Random random(0x1702);
    for (int i = 0; i < 520; ++i) {
        const double angle = random.Uniform(0, 2 * M_PI);
        const double r0 = std::pow(random.Unit(), 1.6) * 160 * kScale + 6 * kScale;
        const double length = r0 * random.Uniform(0.25, 0.9) + 10 * kScale;
        const double width = random.Uniform(0.35, 1.0) * kScale * (0.5 + r0 / (200.0 * kScale));
        const double bright = random.Uniform(0.25, 1.0);
        const double hue = random.Unit();
        const Colour tint = hue < 0.6 ? Rgb8(150, 190, 255)
                                      : (hue < 0.85 ? Rgb8(220, 230, 255) : Rgb8(255, 170, 210));
        const double dx = std::cos(angle), dy = std::sin(angle);
        const int steps = static_cast<int>(length * 1.5);
        for (int s = 0; s < steps; ++s) {
            const double t = double(s) / steps;
            const double r = r0 + length * t;
            const double px = vx + dx * r, py = vy + dy * r;
            const double fade = std::sin(M_PI * t) * bright * (0.4 + 0.6 * t);
            for (int oy = -2; oy <= 2; ++oy)
                for (int ox = -2; ox <= 2; ++ox) {
                    const int x = static_cast<int>(px) + ox, y = static_cast<int>(py) + oy;
                    if (!c.Inside(x, y)) continue;
                    // Distance across the streak.
                    const double qx = x + 0.5 - px, qy = y + 0.5 - py;
                    const double across = std::fabs(qx * -dy + qy * dx);
                    const double along = std::fabs(qx * dx + qy * dy);
                    if (along > 0.75) continue;
                    c.at(x, y) +=
                        tint * (fade * 0.5 * std::exp(-across * across / (width * width)));
                }
        }
    }
    // The glow of the jump point.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double d = std::hypot(x - vx, y - vy) / kScale;
            c.at(x, y) +=
                Rgb8(120, 160, 255) * (0.9 * std::exp(-d / 9.0) + 0.18 * std::exp(-d / 45.0));
        }

    // The ship, nose toward the viewer and a little to the left, banking.
    Mesh ship = Ship();
    for (auto& v : ship.vertices) {
        Vec3 p = RotateX(v, 0.28);          // bank
        p = RotateY(p, M_PI * 0.5 + 0.62);  // nose toward the viewer, to the left
        p = RotateX(p, 0.42);               // seen a little from above
        v = p + Vec3{-40, 40, 400};
    }
    std::vector<double> depth(static_cast<std::size_t>(kW) * kH, 1e30);
    View view;
    view.focal = 300 * kScale;
    view.cx = kW / 2.0;
    view.cy = kH / 2.0;
    const Vec3 key = Normalize(Vec3{0.45, 0.75, 0.5});  // warm light from the upper left
    const Vec3 rim = Normalize(Vec3{-0.7, 0.2, -0.7});  // blue light of the streaks, from behind
    RenderMesh(c, depth, ship, view, [&](const Surface& s) {
        Colour albedo = Rgb8(196, 200, 210);
        double shine = 0.5;
        if (s.material == kWing) albedo = Rgb8(160, 150, 140);
        if (s.material == kPod) albedo = Rgb8(130, 136, 150), shine = 0.7;
        if (s.material == kBridge) albedo = Rgb8(80, 100, 150), shine = 1.0;
        // A little grime, from where the point lies.
        albedo =
            albedo * (0.85 + 0.15 * FractalValue(s.point.x * 0.1, s.point.z * 0.1 + s.point.y * 0.1,
                                                 3, 0.5, 0x1703));
        const double diffuse = std::max(0.0, Dot(s.normal, -key));
        const Vec3 r = Normalize(s.point) - s.normal * (2 * Dot(Normalize(s.point), s.normal));
        const double spec = std::pow(std::max(0.0, Dot(r, -key)), 24) * shine;
        const double back = std::pow(std::max(0.0, Dot(s.normal, -rim)), 2);
        return albedo * (0.22 + 1.0 * diffuse) + Rgb8(255, 240, 220) * (0.6 * spec) +
               Rgb8(90, 140, 255) * (0.7 * back);
    });
    // Engine glow at the pods' tails and lit windows along the bridge.
    for (int side : {-1, 1}) {
        Vec3 p{-122, 4, side * 52.0};
        p = RotateY(RotateX(p, 0.28), M_PI * 0.5 + 0.62);
        p = RotateX(p, 0.42) + Vec3{-40, 40, 400};
        const double sx = view.cx + view.focal * p.x / p.z, sy = view.cy + view.focal * p.y / p.z;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double d = std::hypot(x - sx, y - sy) / kScale;
                c.at(x, y) +=
                    Rgb8(110, 170, 255) * (1.2 * std::exp(-d / 2.5) + 0.35 * std::exp(-d / 9.0));
            }
    }

    Indexed picture(320, 200);
    picture.pixels = QuantizeInto(Downsample(c, kScale), picture.palette, 0, 256);
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("TEST1701.PCX", MakeShip);

}  // namespace assets
