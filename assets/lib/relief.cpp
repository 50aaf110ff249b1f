// Height fields and metal for the lettering.
#include "assets/lib/relief.h"

#include <cmath>
#include <limits>

namespace assets {
namespace {

// The squared distance transform of one line (Felzenszwalb and Huttenlocher): f holds 0 at
// sources and infinity elsewhere.
void DistanceLine(std::vector<double>& f) {
    // Each cell q stands for a parabola with its lowest point f[q] at q, and the result is the
    // lower envelope of them all. v lists the parabolas on the envelope, and z[k]..z[k + 1] is the
    // stretch where v[k] is lowest. The line needs at least one cell.
    const int n = static_cast<int>(f.size());
    std::vector<double> d(n), z(n + 1);
    std::vector<int> v(n);
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    for (int q = 1; q < n; ++q) {
        double s;
        while (true) {
            // The position where parabola q meets the last one kept. Sources at 0 and 4 meet at 16
            // / 8 = 2. A crossing at or before z[k] means that the kept parabola is hidden, so it
            // is dropped.
            s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
            if (s <= z[k] && k > 0)
                --k;
            else
                break;
        }
        if (s <= z[k]) {  // k == 0
            v[0] = q;
            z[0] = -std::numeric_limits<double>::infinity();
            z[1] = std::numeric_limits<double>::infinity();
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<double>::infinity();
    }
    k = 0;
    // The stretches are in ascending order, so k only moves forward and the pass stays linear.
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        d[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
    }
    f = d;
}

}  // namespace

Field DistanceInside(const Field& mask) {
    // Large but finite, because subtracting two real infinities in DistanceLine would give NaN.
    // The picture border is no edge: a mask without outside pixels yields 1e10 everywhere.
    const double inf = 1e20;
    Field d(mask.width, mask.height);
    for (std::size_t i = 0; i < d.v.size(); ++i) d.v[i] = mask.v[i] >= 0.5 ? inf : 0;
    std::vector<double> line;
    for (int y = 0; y < d.height; ++y) {
        line.assign(d.v.begin() + static_cast<std::ptrdiff_t>(y) * d.width,
                    d.v.begin() + static_cast<std::ptrdiff_t>(y + 1) * d.width);
        DistanceLine(line);
        std::copy(line.begin(), line.end(), d.v.begin() + static_cast<std::ptrdiff_t>(y) * d.width);
    }
    line.resize(d.height);
    // The row pass left squared horizontal distances, and the column pass adds the vertical
    // squares. An outside pixel 3 across and 4 down gives 9 + 16 = 25, so the root is taken only
    // here.
    for (int x = 0; x < d.width; ++x) {
        for (int y = 0; y < d.height; ++y) line[y] = d.at(x, y);
        DistanceLine(line);
        for (int y = 0; y < d.height; ++y) d.at(x, y) = std::sqrt(line[y]);
    }
    return d;
}

Field BevelHeight(const Field& mask, double bevel, bool round) {
    const Field dist = DistanceInside(mask);
    Field h(mask.width, mask.height);
    for (std::size_t i = 0; i < h.v.size(); ++i) {
        // Half a pixel of the anti-aliased edge counts as distance, so the slope starts smooth.
        const double d = mask.v[i] >= 0.5 ? dist.v[i] - 0.5 + mask.v[i] : mask.v[i];
        // With bevel 4, a fully covered pixel at distance 1 has d = 1.5 and t = 0.375, which the
        // round profile lifts to about 0.78. The bevel must be above 0.
        double t = Clamp01(d / bevel);
        if (round) t = std::sqrt(1 - (1 - t) * (1 - t));
        h.v[i] = t;
    }
    return h;
}

// Takes the slope across both neighbours, halved to a value per pixel. A flat area gives (0, 0,
// -1), and a larger depth tilts the normal further.
Vec3 NormalAt(const Field& height, int x, int y, double depth) {
    const double dx = (height.Clamped(x + 1, y) - height.Clamped(x - 1, y)) * 0.5 * depth;
    const double dy = (height.Clamped(x, y + 1) - height.Clamped(x, y - 1)) * 0.5 * depth;
    return Normalize(Vec3{dx, dy, -1});
}

Field DistanceOutside(const Field& mask) {
    Field inverse(mask.width, mask.height);
    for (std::size_t i = 0; i < mask.v.size(); ++i) inverse.v[i] = 1 - mask.v[i];
    return DistanceInside(inverse);
}

Colour Chrome(const Vec3& normal, const std::vector<ColourStop>& environment, const Vec3& light,
              double shift, double shininess, double highlight) {
    const Vec3 view{0, 0, 1};  // from the eye into the picture
    // Mirrors the view ray, which is right only for a unit normal. A normal tilted 45 degrees up,
    // (0, -0.71, -0.71), reflects to (0, -1, 0) and picks the start of the environment.
    const Vec3 r = view - normal * (2 * Dot(view, normal));
    // r.y runs -1 (up) .. 1 (down); a flat face (r = (0, 0, -1)) looks at the horizon.
    Colour c = Gradient(environment, Clamp01(0.5 + 0.5 * r.y + shift));
    const Vec3 l = Normalize(light);
    // The light vector points the way the light travels, hence the minus sign. Negative cosines
    // are cut to 0 before the power is taken.
    const double spec = std::pow(std::max(0.0, Dot(r, -l)), shininess);
    return c + Colour{1, 1, 1} * (spec * highlight);
}

}  // namespace assets
