// CHRMFACE.P3D: the mask that turns in front of the tunnel's pictures: a face modelled as a
// height field over a triangulated grid, open at the eyes and the mouth, textured by a
// straight projection from the front (texture column 47..208, row 0..255).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "assets/asset.h"
#include "assets/lib/noise.h"
#include "assets/lib/p3d.h"

namespace assets {
namespace {

constexpr int kVertices = 488, kFaces = 806;
// The mask's extent in object units (y down, z away from the viewer).
constexpr int kMinX = -110, kMaxX = 110, kMinY = -180, kMaxY = 172, kMinZ = -73, kMaxZ = 67;

double Gauss(double d, double sigma) {
    return std::exp(-(d * d) / (2 * sigma * sigma));
}
double Gauss2(double dx, double dy, double sx, double sy) {
    return std::exp(-(dx * dx / (2 * sx * sx) + dy * dy / (2 * sy * sy)));
}

// Half width of the head at height y: a rounded skull, cheekbones, a tapering jaw, the chin.
double HalfWidth(double y) {
    const double t = (y - kMinY) / double(kMaxY - kMinY);  // 0 top .. 1 chin
    if (t < 0 || t > 1) return 0;
    if (t < 0.42) {
        const double s = (t - 0.42) / 0.42;
        return 110 * std::sqrt(std::max(0.0, 1 - s * s));
    }
    const double s = (t - 0.42) / 0.58;
    return 110 * std::pow(std::max(0.0, 1 - std::pow(s, 2.3)), 0.62);
}

bool InOutline(double x, double y) {
    return std::fabs(x) < HalfWidth(y);
}

// An almond (eyes) or a slit (mouth): the region between two arcs.
bool InAlmond(double x, double y, double cx, double cy, double hw, double hh) {
    const double s = (x - cx) / hw;
    if (std::fabs(s) >= 1) return false;
    const double lid = hh * (1 - s * s);
    return std::fabs(y - cy) < lid;
}

constexpr double kEyeX = 42, kEyeY = -36, kEyeW = 28, kEyeH = 12;
constexpr double kMouthY = 100, kMouthW = 36, kMouthH = 7;

bool InHole(double x, double y) {
    return InAlmond(std::fabs(x), y, kEyeX, kEyeY, kEyeW, kEyeH) ||
           InAlmond(x, y, 0, kMouthY, kMouthW, kMouthH);
}

// Depth of the face surface (smaller is nearer the viewer).
double Depth(double x, double y) {
    const double ax = std::fabs(x);
    // The skull: a dome that falls back toward the outline.
    const double ex = x / 118.0, ey = (y + 4) / 196.0;
    double z = 58 - 92 * std::sqrt(std::max(0.0, 1 - ex * ex - ey * ey));
    // Forehead slightly rounder, temples and cheeks hollowed under the cheekbones.
    z -= 10 * Gauss2(x, y + 110, 60, 40);
    z -= 9 * Gauss2(ax - 58, y - 8, 18, 16);   // cheekbones
    z += 8 * Gauss2(ax - 62, y - 60, 16, 22);  // hollow cheeks
    // Brow ridge over the eyes and the sockets under it.
    z -= 9 * Gauss(y + 58, 7) * Gauss(ax - 38, 30);
    z += 13 * Gauss2(ax - kEyeX, y - kEyeY, 20, 12);
    // Nose: a ridge from the bridge to the tip, with wings at the nostrils.
    const double t = std::clamp((y + 58) / 96.0, 0.0, 1.0);  // 0 at the bridge, 1 at the tip
    const double ridge = (y < 44 ? (6 + 26 * std::pow(t, 1.6)) : 32 * Gauss(y - 44, 9));
    z -= ridge * Gauss(x, 9 + 7 * t);
    z -= 9 * Gauss2(ax - 14, y - 46, 7, 6);  // nostril wings
    z += 5 * Gauss2(x, y - 62, 9, 5);        // under the nose
    // Lips around the mouth, the groove under them and the chin.
    z -= 8 * Gauss2(x, y - (kMouthY - 11), 26, 5);
    z -= 9 * Gauss2(x, y - (kMouthY + 12), 24, 6);
    z += 5 * Gauss2(x, y - 128, 22, 6);
    z -= 11 * Gauss2(x, y - 150, 26, 14);
    // A faint unevenness of the skin, the same on both sides.
    z += 1.5 * GradientNoise(ax / 30.0, y / 30.0, 0xFACE);
    return z;
}

struct Point {
    double x, y;
};

struct FaceMesh {
    std::vector<Point> points;
    std::vector<std::array<int, 3>> faces;
};

Point Centroid(const FaceMesh& m, const std::array<int, 3>& f) {
    return {(m.points[f[0]].x + m.points[f[1]].x + m.points[f[2]].x) / 3,
            (m.points[f[0]].y + m.points[f[1]].y + m.points[f[2]].y) / 3};
}

// The grid cells' triangles whose centroid lies on the face, 19 columns by 29 rows over the
// head's box; the cell diagonals mirror at the centre line so that the mesh is symmetric.
FaceMesh GridMesh() {
    constexpr int kCols = 19, kRows = 29;
    const double sx = double(kMaxX - kMinX) / (kCols - 1), sy = double(kMaxY - kMinY) / (kRows - 1);
    FaceMesh grid;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kCols; ++i) grid.points.push_back({kMinX + i * sx, kMinY + j * sy});
    for (int j = 0; j + 1 < kRows; ++j) {
        for (int i = 0; i + 1 < kCols; ++i) {
            const int a = j * kCols + i, b = a + 1, c = a + kCols, d = c + 1;
            const bool left = kMinX + (i + 0.5) * sx < 0;
            const std::array<std::array<int, 3>, 2> pair =
                left ? std::array<std::array<int, 3>, 2>{{{a, b, d}, {a, d, c}}}
                     : std::array<std::array<int, 3>, 2>{{{a, b, c}, {b, d, c}}};
            for (const auto& f : pair) {
                const Point c0 = Centroid(grid, f);
                if (InOutline(c0.x, c0.y) && !InHole(c0.x, c0.y)) grid.faces.push_back(f);
            }
        }
    }
    // Keep only the points that a face uses, in their grid order.
    std::vector<int> number(grid.points.size(), -1);
    for (const auto& f : grid.faces)
        for (int v : f) number[v] = 0;
    FaceMesh mesh;
    for (std::size_t v = 0; v < grid.points.size(); ++v)
        if (number[v] == 0) {
            number[v] = static_cast<int>(mesh.points.size());
            mesh.points.push_back(grid.points[v]);
        }
    for (const auto& f : grid.faces)
        mesh.faces.push_back({number[f[0]], number[f[1]], number[f[2]]});
    return mesh;
}

// The boundary edges as they run along their faces (a face a, b, c runs a->b, b->c, c->a):
// edge -> the face's third vertex.
std::map<std::pair<int, int>, int> BoundaryEdges(const FaceMesh& m) {
    std::map<std::pair<int, int>, int> directed;
    for (const auto& f : m.faces)
        for (int k = 0; k < 3; ++k) directed[{f[k], f[(k + 1) % 3]}] = f[(k + 2) % 3];
    std::map<std::pair<int, int>, int> boundary;
    for (const auto& [e, third] : directed)
        if (!directed.count({e.second, e.first})) boundary[e] = third;
    return boundary;
}

// The boundary edges of the outline (not of the eyes or the mouth): the loop through the
// topmost point.
std::set<std::pair<int, int>> OutlineEdges(const FaceMesh& m) {
    const auto boundary = BoundaryEdges(m);
    std::map<int, int> next;
    int top = -1;
    for (const auto& [e, third] : boundary) {
        next[e.first] = e.second;
        if (top < 0 || m.points[e.first].y < m.points[top].y ||
            (m.points[e.first].y == m.points[top].y && m.points[e.first].x < m.points[top].x))
            top = e.first;
    }
    std::set<std::pair<int, int>> loop;
    for (int v = top; loop.size() <= boundary.size();) {
        const int w = next.at(v);
        if (!loop.insert({v, w}).second) break;
        v = w;
    }
    return loop;
}

// Brings the mesh to exactly kVertices and kFaces without touching the eyes and the mouth.
// Faces minus vertices only shrinks by taking out triangles that have one edge on the outline;
// then the outline's longest edges are split, each split point set onto the head's curve, which
// adds one vertex and one face each and smooths the silhouette.
void FitCounts(FaceMesh& m) {
    const auto surplus = [&] {
        return static_cast<int>(m.faces.size()) - static_cast<int>(m.points.size());
    };
    constexpr int kWanted = kFaces - kVertices;
    while (surplus() > kWanted) {
        const auto outline = OutlineEdges(m);
        std::map<int, int> facesOnPoint;
        for (const auto& f : m.faces)
            for (int v : f) ++facesOnPoint[v];
        int pick = -1;
        double best = -1;
        for (std::size_t k = 0; k < m.faces.size(); ++k) {
            const auto& f = m.faces[k];
            int onOutline = 0, lonely = 0;
            for (int e = 0; e < 3; ++e) {
                onOutline += outline.count({f[e], f[(e + 1) % 3]}) ? 1 : 0;
                lonely += facesOnPoint[f[e]] == 1;
            }
            if (onOutline != 1 || lonely != 0) continue;
            const Point c = Centroid(m, f);
            const double out = std::fabs(c.x) / std::max(1.0, HalfWidth(c.y));
            if (out > best) best = out, pick = static_cast<int>(k);
        }
        if (pick < 0) throw std::logic_error("no outline triangle to take out");
        m.faces.erase(m.faces.begin() + pick);
    }
    if (surplus() != kWanted)
        throw std::logic_error(
            "face mesh has too few faces for its points: " + std::to_string(m.points.size()) +
            " points, " + std::to_string(m.faces.size()) + " faces");
    while (static_cast<int>(m.points.size()) < kVertices) {
        const auto outline = OutlineEdges(m);
        const auto boundary = BoundaryEdges(m);
        std::pair<int, int> longest{-1, -1};
        double bestLength = -1;
        for (const auto& e : outline) {
            const double l = std::hypot(m.points[e.second].x - m.points[e.first].x,
                                        m.points[e.second].y - m.points[e.first].y);
            if (l > bestLength + 1e-9) bestLength = l, longest = e;
        }
        const int p = longest.first, q = longest.second, r = boundary.at(longest);
        const Point a = m.points[p], b = m.points[q];
        Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        // Outward normal (away from the face's third point), and the head's curve along it.
        double nx = b.y - a.y, ny = a.x - b.x;
        const double nl = std::hypot(nx, ny);
        nx /= nl;
        ny /= nl;
        if (nx * (m.points[r].x - mid.x) + ny * (m.points[r].y - mid.y) > 0) nx = -nx, ny = -ny;
        auto outside = [&](double t) {
            const double x = mid.x + nx * t, y = mid.y + ny * t;
            return std::fabs(x) - HalfWidth(y);
        };
        double lo = -0.3 * bestLength, hi = 0.3 * bestLength;
        if ((outside(lo) < 0) != (outside(hi) < 0)) {
            for (int i = 0; i < 40; ++i) {
                const double t = (lo + hi) / 2;
                ((outside(t) < 0) == (outside(lo) < 0) ? lo : hi) = t;
            }
            mid = {mid.x + nx * lo, mid.y + ny * lo};
        }
        const int n = static_cast<int>(m.points.size());
        m.points.push_back(mid);
        for (auto& f : m.faces) {
            for (int e = 0; e < 3; ++e) {
                if (f[e] == p && f[(e + 1) % 3] == q) {
                    const std::array<int, 3> second{n, q, r};
                    f = {p, n, r};
                    m.faces.push_back(second);
                    goto split;
                }
            }
        }
        throw std::logic_error("outline edge without its face");
    split:;
    }
    if (static_cast<int>(m.points.size()) != kVertices ||
        static_cast<int>(m.faces.size()) != kFaces)
        throw std::logic_error("face mesh has " + std::to_string(m.points.size()) + " points and " +
                               std::to_string(m.faces.size()) + " faces");
}

// Every boundary loop as a list of its points.
std::vector<std::vector<int>> BoundaryLoops(const FaceMesh& m) {
    std::map<int, int> next;
    for (const auto& [e, third] : BoundaryEdges(m)) next[e.first] = e.second;
    std::vector<std::vector<int>> loops;
    std::set<int> seen;
    for (const auto& [start, ignored] : next) {
        if (seen.count(start)) continue;
        std::vector<int> loop;
        for (int v = start; !seen.count(v); v = next.at(v)) {
            seen.insert(v);
            loop.push_back(v);
        }
        loops.push_back(loop);
    }
    return loops;
}

// Moves a point along the ray from `centre` through it onto the edge of a region
// (`inside` true within it), searching out to 1.6 times its distance.
Point OntoEdge(Point centre, Point p, const std::function<bool(double, double)>& inside) {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    double lo = 0, hi = 1.6;
    if (!inside(centre.x, centre.y) || inside(centre.x + dx * hi, centre.y + dy * hi)) return p;
    for (int i = 0; i < 50; ++i) {
        const double t = (lo + hi) / 2;
        (inside(centre.x + dx * t, centre.y + dy * t) ? lo : hi) = t;
    }
    return {centre.x + dx * lo, centre.y + dy * lo};
}

// The grid leaves stair steps along the outline and the holes: every boundary point moves
// onto the curve it stands for, seen from the middle of its region.
void SmoothBoundaries(FaceMesh& m) {
    for (const auto& loop : BoundaryLoops(m)) {
        Point sum{0, 0};
        for (int v : loop) sum = {sum.x + m.points[v].x, sum.y + m.points[v].y};
        const Point mean{sum.x / loop.size(), sum.y / loop.size()};
        std::function<bool(double, double)> inside;
        Point centre;
        if (std::hypot(mean.x, mean.y - kMouthY) < 20) {
            centre = {0, kMouthY};
            inside = [](double x, double y) {
                return InAlmond(x, y, 0, kMouthY, kMouthW, kMouthH);
            };
        } else if (std::hypot(std::fabs(mean.x) - kEyeX, mean.y - kEyeY) < 20) {
            centre = {mean.x < 0 ? -kEyeX : kEyeX, kEyeY};
            inside = [centre](double x, double y) {
                return InAlmond(x, y, centre.x, kEyeY, kEyeW, kEyeH);
            };
        } else {
            centre = {0, -4};
            inside = [](double x, double y) { return InOutline(x, y); };
        }
        for (int v : loop) m.points[v] = OntoEdge(centre, m.points[v], inside);
    }
}

Bytes MakeFace() {
    FaceMesh m = GridMesh();
    FitCounts(m);
    SmoothBoundaries(m);

    std::vector<double> xs, ys, zs;
    for (const Point& p : m.points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        zs.push_back(Depth(p.x, p.y));
    }
    // Stretch each axis onto the mask's extent.
    auto fit = [](const std::vector<double>& v, int lo, int hi) {
        const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
        std::vector<int> out;
        for (double x : v)
            out.push_back(static_cast<int>(std::lround(lo + (x - *mn) * (hi - lo) / (*mx - *mn))));
        return out;
    };
    const auto ix = fit(xs, kMinX, kMaxX), iy = fit(ys, kMinY, kMaxY), iz = fit(zs, kMinZ, kMaxZ);

    P3dMesh mesh;
    for (std::size_t i = 0; i < ix.size(); ++i) {
        mesh.vertices.push_back({ix[i], iy[i], iz[i]});
        // Projected from the front: 161 texture columns across the width, 256 rows down.
        mesh.texCoords.push_back(
            {47 + static_cast<int>(std::lround((ix[i] - kMinX) * 161.0 / (kMaxX - kMinX))),
             static_cast<int>(std::lround((iy[i] - kMinY) * 255.0 / (kMaxY - kMinY)))});
    }
    for (const auto& f : m.faces) mesh.faces.push_back({f[0], f[1], f[2]});
    return WriteP3d(mesh);
}

}  // namespace

ZORVEN_ASSET("CHRMFACE.P3D", MakeFace);

}  // namespace assets
