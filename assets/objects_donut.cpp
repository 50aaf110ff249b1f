// DONUT.P3D: the torus of the first object part: 36 segments around the ring, 12 around the
// tube, ring radius 134 and tube radius 46 (so x and y reach 180 and z 46), every quad of the
// surface split into two triangles, so every vertex lies on six faces.
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/p3d.h"

namespace assets {
namespace {

constexpr int kRing = 36, kTube = 12;
constexpr double kRingRadius = 134, kTubeRadius = 46;

Bytes MakeDonut() {
    P3dMesh mesh;
    auto index = [](int i, int j) { return (i % kRing) * kTube + (j % kTube); };
    for (int i = 0; i < kRing; ++i) {
        const double theta = 2 * M_PI * i / kRing;
        for (int j = 0; j < kTube; ++j) {
            // The tube starts at its outer equator; a quarter turn on it is its top, (134, 0, 46).
            const double phi = 2 * M_PI * j / kTube;
            const double radius = kRingRadius + kTubeRadius * std::cos(phi);
            mesh.vertices.push_back({static_cast<int>(std::lround(radius * std::cos(theta))),
                                     static_cast<int>(std::lround(radius * std::sin(theta))),
                                     static_cast<int>(std::lround(kTubeRadius * std::sin(phi)))});
        }
    }
    for (int i = 0; i < kRing; ++i) {
        for (int j = 0; j < kTube; ++j) {
            const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1),
                      d = index(i, j + 1);
            mesh.faces.push_back({a, b, c});
            mesh.faces.push_back({a, c, d});
        }
    }
    return WriteP3d(mesh);
}

}  // namespace

ZORVEN_ASSET("DONUT.P3D", MakeDonut);

}  // namespace assets
