// The z-buffered triangle renderer.
#include "assets/lib/render3d.h"

#include <algorithm>

namespace assets {

// A positive quarter turn takes +y to +z.
Vec3 RotateX(const Vec3& p, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}
// A positive quarter turn takes +z to +x.
Vec3 RotateY(const Vec3& p, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}
// A positive quarter turn takes +x to +y, which looks clockwise on screen because y runs down.
Vec3 RotateZ(const Vec3& p, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

// The other mesh's indices are shifted by the vertex count taken before the insert: with 8
// vertices here, its face {0, 1, 2} becomes {8, 9, 10}. The argument must be a different mesh,
// since these vectors grow while it is read.
void Mesh::Append(const Mesh& other) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    const std::size_t oldFaces = faces.size();
    for (const auto& f : other.faces) faces.push_back({f[0] + base, f[1] + base, f[2] + base});
    if (!material.empty() || !other.material.empty()) {
        // Pads this mesh's list to its old face count first, so that the appended materials line
        // up with the appended faces. If neither mesh has materials, the list stays empty.
        material.resize(oldFaces, 0);
        if (other.material.empty())
            material.resize(faces.size(), 0);
        else
            material.insert(material.end(), other.material.begin(), other.material.end());
    }
}

std::size_t RenderMesh(Canvas& canvas, std::vector<double>& depth, const Mesh& mesh,
                       const View& view, const Shader& shade) {
    const std::size_t nv = mesh.vertices.size();
    std::vector<Vec3> normals(nv);
    std::vector<Vec3> faceNormals(mesh.faces.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& t = mesh.faces[f];
        // The cross product's length is twice the face's area. Summing it before normalising lets
        // large faces weigh more in the vertex normals.
        const Vec3 n = Cross(mesh.vertices[t[1]] - mesh.vertices[t[0]],
                             mesh.vertices[t[2]] - mesh.vertices[t[0]]);
        faceNormals[f] = Normalize(n);
        for (int k = 0; k < 3; ++k) normals[t[k]] = normals[t[k]] + n;
    }
    for (auto& n : normals) n = Normalize(n);

    std::size_t drawn = 0;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& t = mesh.faces[f];
        Vec3 p[3];
        double sx[3], sy[3];
        bool behind = false;
        for (int k = 0; k < 3; ++k) {
            p[k] = mesh.vertices[t[k]];
            // A face with any corner at z <= 1 is dropped whole, not clipped, which keeps the 1/z
            // terms below finite and positive.
            if (p[k].z <= 1) behind = true;
            sx[k] = view.cx + view.focal * p[k].x / p[k].z;
            sy[k] = view.cy + view.focal * p[k].y / p[k].z;
        }
        if (behind) continue;
        // Signed, so its sign depends on the winding. Dividing by it makes the weights positive
        // inside the triangle for either winding, and faces seen edge-on are skipped before that
        // division.
        const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-9) continue;
        // The bounding box is cut to the canvas. For a face wholly outside, the start passes the
        // end and the loops do not run.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 = std::min(canvas.width - 1,
                                static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 = std::min(canvas.height - 1,
                                static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        const int material = f < mesh.material.size() ? mesh.material[f] : 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // Barycentric weights in screen space, then perspective-correct by 1/z.
                double w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                double w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                double w2 = 1 - w0 - w1;
                // Zero is accepted, so a pixel centre on an edge shared by two faces is not lost.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // On screen 1/z varies linearly, but z does not. Halfway between corners at z 2
                // and 4 it is 0.25 + 0.125 = 0.375, so z is about 2.67, not 3.
                const double iz = w0 / p[0].z + w1 / p[1].z + w2 / p[2].z;
                const double z = 1 / iz;
                double& d = depth[static_cast<std::size_t>(y) * canvas.width + x];
                // At equal depth the pixel drawn first stays.
                if (z >= d) continue;
                d = z;
                // Turns screen weights into weights on the face itself: in the same example 0.5
                // and 0.5 become about 0.67 and 0.33, and they still add up to 1.
                w0 = w0 / p[0].z * z;
                w1 = w1 / p[1].z * z;
                w2 = w2 / p[2].z * z;
                Surface s;
                s.point = p[0] * w0 + p[1] * w1 + p[2] * w2;
                s.normal =
                    view.smooth
                        ? Normalize(normals[t[0]] * w0 + normals[t[1]] * w1 + normals[t[2]] * w2)
                        : faceNormals[f];
                if (Dot(s.normal, s.point) > 0) s.normal = -s.normal;  // face the viewer
                s.material = material;
                s.face = static_cast<int>(f);
                s.weight[0] = w0;
                s.weight[1] = w1;
                s.weight[2] = w2;
                canvas.at(x, y) = shade(s);
                // Counts writes, so a pixel that a nearer face covers again is counted again.
                ++drawn;
            }
        }
    }
    return drawn;
}

}  // namespace assets
