// SMARTY.P3D: the second object part's object, the show's emblem in the round: a bevelled
// letter Z cut from a slab 70 units thick, inside a ring, with an orb set into its back. All
// three are closed surfaces, so the object reads well drawn translucent (front and back faces
// add up), solid and with trails. Every vertex stays within about 180 units of the centre, so
// that the part's projection keeps every corner on the screen at every angle (its rasterisers
// do not clip in these scenes).
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "assets/asset.h"
#include "assets/lib/p3d.h"

namespace assets {
namespace {

constexpr int kVertices = 414, kFaces = 820;
// The object's extent in object units, the same the object part was laid out for.
constexpr int kMinX = -177, kMaxX = 174, kMinY = -170, kMaxY = 180, kMinZ = -35, kMaxZ = 111;

struct P2 {
    double x, y;
};

// The letter's face: three grids that share their seams: the top bar, the diagonal, the
// bottom bar. The bars are 350 x 80, the diagonal 100 wide measured along a row.
struct Letter {
    std::vector<P2> points;
    std::vector<std::array<int, 3>> faces;
    std::map<std::pair<long, long>, int> byPosition;

    int Point(double x, double y) {
        const std::pair<long, long> key{std::lround(x * 16), std::lround(y * 16)};
        auto it = byPosition.find(key);
        if (it != byPosition.end()) return it->second;
        points.push_back({x, y});
        return byPosition[key] = static_cast<int>(points.size()) - 1;
    }
    // A quad a b c d (in order around it), split along one diagonal or the other; the grids
    // alternate them like a checkerboard.
    void Quad(int a, int b, int c, int d, bool alternate) {
        if (alternate) {
            faces.push_back({a, b, c});
            faces.push_back({a, c, d});
        } else {
            faces.push_back({a, b, d});
            faces.push_back({b, c, d});
        }
    }
};

Letter MakeLetter() {
    Letter z;
    constexpr int kBarCols = 8, kBarRows = 3, kDiagRows = 6;
    auto bar = [&](double top, int flip) {
        std::vector<std::vector<int>> id(kBarRows, std::vector<int>(kBarCols));
        for (int r = 0; r < kBarRows; ++r)
            for (int c = 0; c < kBarCols; ++c)
                id[r][c] = z.Point(-175 + 50.0 * c, top + 80.0 * r / (kBarRows - 1));
        for (int r = 0; r + 1 < kBarRows; ++r)
            for (int c = 0; c + 1 < kBarCols; ++c)
                z.Quad(id[r][c], id[r][c + 1], id[r + 1][c + 1], id[r + 1][c],
                       ((r + c + flip) & 1) != 0);
    };
    bar(-170, 0);
    bar(100, 1);
    // The diagonal runs from the top bar's right end (x 75..175 at y -90) to the bottom bar's
    // left end (x -175..-75 at y 100).
    std::vector<std::array<int, 3>> row(kDiagRows);
    for (int k = 0; k < kDiagRows; ++k) {
        const double y = -90 + 190.0 * k / (kDiagRows - 1);
        const double left = 75 - 250.0 * k / (kDiagRows - 1);
        for (int j = 0; j < 3; ++j) row[k][j] = z.Point(left + 50.0 * j, y);
    }
    for (int k = 0; k + 1 < kDiagRows; ++k)
        for (int j = 0; j < 2; ++j)
            z.Quad(row[k][j], row[k][j + 1], row[k + 1][j + 1], row[k + 1][j], ((k + j) & 1) != 0);
    return z;
}

// The outline of a flat mesh as one loop of points, in the direction its faces run.
std::vector<int> Outline(const Letter& z) {
    std::map<std::pair<int, int>, int> directed;
    for (const auto& f : z.faces)
        for (int k = 0; k < 3; ++k) ++directed[{f[k], f[(k + 1) % 3]}];
    std::map<int, int> next;
    for (const auto& [e, n] : directed)
        if (!directed.count({e.second, e.first})) next[e.first] = e.second;
    std::vector<int> loop;
    const int start = next.begin()->first;
    for (int v = start;;) {
        loop.push_back(v);
        v = next.at(v);
        if (v == start) break;
        if (loop.size() > next.size()) throw std::logic_error("letter outline is not one loop");
    }
    if (loop.size() != next.size()) throw std::logic_error("letter has more than one outline");
    return loop;
}

// The outline moved inward by `inset`: each point along the bisector of its two edges.
std::vector<P2> Inset(const std::vector<P2>& loop, double inset) {
    double area = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const P2& a = loop[i];
        const P2& b = loop[(i + 1) % loop.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const double side = area > 0 ? 1 : -1;  // which hand of an edge is inside
    std::vector<P2> out;
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const P2& p = loop[(i + n - 1) % n];
        const P2& c = loop[i];
        const P2& q = loop[(i + 1) % n];
        auto normal = [side](P2 a, P2 b) {
            const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
            return P2{-dy / l * side, dx / l * side};
        };
        const P2 n1 = normal(p, c), n2 = normal(c, q);
        const double k = inset / (1 + n1.x * n2.x + n1.y * n2.y);
        out.push_back({c.x + (n1.x + n2.x) * k, c.y + (n1.y + n2.y) * k});
    }
    return out;
}

struct Solid {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<int, 3>> faces;
};

// The slab: front face at z -35, back face at 35, each bevelled by 7 units into the sides; the
// letter drawn 350 wide is set 206 wide, its corners inside the ring.
void AddSlab(Solid& s) {
    constexpr double kSize = 206.0 / 350.0;
    Letter z = MakeLetter();
    for (P2& p : z.points) p = {p.x * kSize, (p.y - 5) * kSize + 5};
    const std::vector<int> loop = Outline(z);
    std::vector<P2> outline;
    for (int v : loop) outline.push_back(z.points[v]);
    const std::vector<P2> inner = Inset(outline, 7);
    const std::set<int> onOutline(loop.begin(), loop.end());

    const int n = static_cast<int>(loop.size());
    // Rings around the sides, front to back: bevel edge, full outline twice, bevel edge.
    const std::array<double, 4> ringZ{-35, -28, 28, 35};
    std::array<std::vector<int>, 4> ring;
    std::array<std::map<int, int>, 2> capIndex;  // letter point -> solid vertex, front and back
    for (int side = 0; side < 2; ++side) {
        const double zc = side == 0 ? -35 : 35;
        for (std::size_t v = 0; v < z.points.size(); ++v) {
            P2 p = z.points[v];
            if (onOutline.count(static_cast<int>(v))) {
                const auto at =
                    std::find(loop.begin(), loop.end(), static_cast<int>(v)) - loop.begin();
                p = inner[at];
            }
            capIndex[side][static_cast<int>(v)] = static_cast<int>(s.vertices.size());
            s.vertices.push_back({p.x, p.y, zc});
        }
        for (const auto& f : z.faces) {
            const int a = capIndex[side][f[0]], b = capIndex[side][f[1]], c = capIndex[side][f[2]];
            s.faces.push_back(side == 0 ? std::array<int, 3>{a, b, c}
                                        : std::array<int, 3>{a, c, b});
        }
    }
    for (int k = 0; k < n; ++k) ring[0].push_back(capIndex[0][loop[k]]);
    for (int r = 1; r <= 2; ++r)
        for (int k = 0; k < n; ++k) {
            ring[r].push_back(static_cast<int>(s.vertices.size()));
            s.vertices.push_back({outline[k].x, outline[k].y, ringZ[r]});
        }
    for (int k = 0; k < n; ++k) ring[3].push_back(capIndex[1][loop[k]]);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < n; ++k) {
            const int a = ring[r][k], b = ring[r][(k + 1) % n], c = ring[r + 1][(k + 1) % n],
                      d = ring[r + 1][k];
            if ((k + r) & 1) {
                s.faces.push_back({a, b, c});
                s.faces.push_back({a, c, d});
            } else {
                s.faces.push_back({a, b, d});
                s.faces.push_back({b, c, d});
            }
        }
}

// The ring around the letter: 31 segments, a tube of four sides (a rounded band once shaded),
// 177 units out at its rim and 12 deep.
void AddRing(Solid& s) {
    constexpr int kSegments = 31, kSides = 4;
    constexpr double kRadius = 163, kHalfWidth = 14, kHalfDepth = 12, kCentreY = 5;
    const int base = static_cast<int>(s.vertices.size());
    for (int i = 0; i < kSegments; ++i) {
        const double a = 2 * M_PI * i / kSegments;
        for (int k = 0; k < kSides; ++k) {
            const double b = 2 * M_PI * k / kSides + M_PI / 4;
            const double r = kRadius + kHalfWidth * std::sqrt(2.0) * std::cos(b);
            s.vertices.push_back({r * std::cos(a), kCentreY + r * std::sin(a),
                                  kHalfDepth * std::sqrt(2.0) * std::sin(b)});
        }
    }
    auto at = [&](int i, int k) { return base + (i % kSegments) * kSides + (k % kSides); };
    for (int i = 0; i < kSegments; ++i)
        for (int k = 0; k < kSides; ++k) {
            s.faces.push_back({at(i, k), at(i + 1, k), at(i + 1, k + 1)});
            s.faces.push_back({at(i, k), at(i + 1, k + 1), at(i, k + 1)});
        }
}

// The orb: a sphere of radius 41 centred behind the middle of the letter, its poles up and
// down, 14 segments around and 6 rings of points between the poles.
void AddOrb(Solid& s) {
    constexpr int kSegments = 14, kRings = 6;
    constexpr double kRadius = 41, kCentreZ = 70, kCentreY = 5;
    const int top = static_cast<int>(s.vertices.size());
    s.vertices.push_back({0, kCentreY - kRadius, kCentreZ});
    for (int r = 1; r <= kRings; ++r) {
        const double lat = M_PI * r / (kRings + 1);
        for (int k = 0; k < kSegments; ++k) {
            const double lon = 2 * M_PI * (k + 0.5 * (r & 1)) / kSegments;
            s.vertices.push_back({kRadius * std::sin(lat) * std::cos(lon),
                                  kCentreY - kRadius * std::cos(lat),
                                  kCentreZ + kRadius * std::sin(lat) * std::sin(lon)});
        }
    }
    const int bottom = static_cast<int>(s.vertices.size());
    s.vertices.push_back({0, kCentreY + kRadius, kCentreZ});
    auto at = [&](int r, int k) {
        return top + 1 + (r - 1) * kSegments + ((k % kSegments) + kSegments) % kSegments;
    };
    for (int k = 0; k < kSegments; ++k) s.faces.push_back({top, at(1, k + 1), at(1, k)});
    for (int r = 1; r < kRings; ++r) {
        // Rings are staggered by half a segment, so each band is a strip of even triangles.
        for (int k = 0; k < kSegments; ++k) {
            if (r & 1) {
                s.faces.push_back({at(r, k), at(r, k + 1), at(r + 1, k)});
                s.faces.push_back({at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
            } else {
                s.faces.push_back({at(r, k), at(r + 1, k + 1), at(r + 1, k)});
                s.faces.push_back({at(r, k), at(r, k + 1), at(r + 1, k + 1)});
            }
        }
    }
    for (int k = 0; k < kSegments; ++k)
        s.faces.push_back({bottom, at(kRings, k), at(kRings, k + 1)});
}

Bytes MakeSmarty() {
    Solid s;
    AddSlab(s);
    AddRing(s);
    AddOrb(s);
    if (static_cast<int>(s.vertices.size()) != kVertices ||
        static_cast<int>(s.faces.size()) != kFaces)
        throw std::logic_error("object has " + std::to_string(s.vertices.size()) +
                               " vertices and " + std::to_string(s.faces.size()) + " faces");
    // Onto the object's extent, axis by axis.
    std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const auto& v : s.vertices)
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
    const std::array<int, 3> wantLo{kMinX, kMinY, kMinZ}, wantHi{kMaxX, kMaxY, kMaxZ};
    P3dMesh mesh;
    for (const auto& v : s.vertices) {
        std::array<int, 3> p;
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<int>(std::lround(
                wantLo[i] + (v[i] - lo[i]) * (wantHi[i] - wantLo[i]) / (hi[i] - lo[i])));
        mesh.vertices.push_back({p[0], p[1], p[2]});
    }
    for (const auto& f : s.faces) mesh.faces.push_back({f[0], f[1], f[2]});
    return WriteP3d(mesh);
}

}  // namespace

ZORVEN_ASSET("SMARTY.P3D", MakeSmarty);

}  // namespace assets
