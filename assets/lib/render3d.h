// A small z-buffered triangle renderer for pictures that show 3D shapes (the ship, the
// contact sheet's views of the objects): perspective projection, smooth normals, a shading
// function per pixel.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "assets/lib/image.h"

namespace assets {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
};
inline double Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vec3& a) {
    return std::sqrt(Dot(a, a));
}
inline Vec3 Normalize(const Vec3& a) {
    const double l = Length(a);
    return l > 0 ? a * (1 / l) : Vec3{0, 0, 1};
}
// Rotations by an angle in radians about the axes.
Vec3 RotateX(const Vec3& p, double a);
Vec3 RotateY(const Vec3& p, double a);
Vec3 RotateZ(const Vec3& p, double a);

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<int, 3>> faces;
    std::vector<int> material;  // per face, free for the shading function; may be empty
    void Append(const Mesh& other);
};

// Where a pixel of a shape is seen: the point, its smooth normal, its material, the face.
struct Surface {
    Vec3 point;
    Vec3 normal;  // unit, towards the viewer side of the face
    int material = 0;
    int face = 0;           // index into Mesh::faces
    double weight[3] = {};  // perspective-correct weights of the face's three corners
};
using Shader = std::function<Colour(const Surface&)>;

// Camera at the origin looking down +z (x right, y down), focal length in pixels, image centre
// at (cx, cy). Faces are drawn from both sides. `smooth` averages the normals of the faces
// around each vertex (weighted by area); otherwise every face shades flat.
struct View {
    double focal = 256;
    double cx = 160, cy = 100;
    bool smooth = true;
};

// Renders the mesh over the canvas; `depth` (width*height, start with +infinity) is shared
// between calls so that several meshes hide each other. Returns the number of pixels drawn.
std::size_t RenderMesh(Canvas& canvas, std::vector<double>& depth, const Mesh& mesh,
                       const View& view, const Shader& shade);

}  // namespace assets
