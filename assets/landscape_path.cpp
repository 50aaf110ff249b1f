// The camera path over the island ("land.mov"): 284 records of (CamX, CamY), one per frame,
// a smooth tour round the map that starts over the mountains and leaves over the east coast.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "assets/asset.h"

namespace assets::landscape {
namespace {

constexpr int kRecords = 284;
constexpr int kMinX = 1, kMaxX = 320, kMinY = 1, kMaxY = 166;

struct Point {
    double x, y;
};

// Where the flight goes. The waypoints just past the map's edges make the path touch those
// edges and rest there for a frame or two (the positions are clamped to the ranges).
constexpr Point kWaypoints[] = {
    {160, 99}, {128, 136}, {82, 168}, {30, 150}, {-1, 100},  {28, 42},
    {80, -1},  {150, 14},  {204, 48}, {250, 92}, {292, 112}, {320, 121},
};

Point CatmullRom(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t) {
    const double t2 = t * t, t3 = t2 * t;
    auto f = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                      (-a + 3 * b - 3 * c + d) * t3);
    };
    return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
}

Bytes MakeCameraPath() {
    // The spline, sampled finely, with its arc length.
    const int n = static_cast<int>(std::size(kWaypoints));
    std::vector<Point> curve;
    constexpr int kSub = 200;
    for (int s = 0; s + 1 < n; ++s) {
        const Point& p0 = kWaypoints[std::max(s - 1, 0)];
        const Point& p3 = kWaypoints[std::min(s + 2, n - 1)];
        for (int k = 0; k < kSub; ++k)
            curve.push_back(CatmullRom(p0, kWaypoints[s], kWaypoints[s + 1], p3, double(k) / kSub));
    }
    curve.push_back(kWaypoints[n - 1]);
    std::vector<double> length(curve.size(), 0);
    for (std::size_t k = 1; k < curve.size(); ++k)
        length[k] =
            length[k - 1] + std::hypot(curve[k].x - curve[k - 1].x, curve[k].y - curve[k - 1].y);

    // Records at even arc length, easing in from the start and out towards the end.
    Bytes out;
    std::size_t k = 0;
    for (int r = 0; r < kRecords; ++r) {
        const double u = double(r) / (kRecords - 1);
        const double eased = u - 0.035 * std::sin(2 * M_PI * u);
        const double want = eased * length.back();
        while (k + 1 < curve.size() && length[k + 1] < want) ++k;
        const double span = k + 1 < curve.size() ? length[k + 1] - length[k] : 0;
        const double f = span > 0 ? (want - length[k]) / span : 0;
        const Point& a = curve[k];
        const Point& b = curve[std::min(k + 1, curve.size() - 1)];
        const int x =
            std::clamp(static_cast<int>(std::lround(a.x + (b.x - a.x) * f)), kMinX, kMaxX);
        const int y =
            std::clamp(static_cast<int>(std::lround(a.y + (b.y - a.y) * f)), kMinY, kMaxY);
        for (int v : {x, y}) {
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    return out;
}

}  // namespace
}  // namespace assets::landscape

ZORVEN_ASSET("LAND.MOV", assets::landscape::MakeCameraPath);
