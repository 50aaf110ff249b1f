// The working canvas and its helpers.
#include "assets/lib/image.h"

namespace assets {

Colour Gradient(const std::vector<ColourStop>& stops, double t) {
    if (stops.empty()) return {};
    if (t <= stops.front().at) return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const double span = stops[i].at - stops[i - 1].at;
            return Mix(stops[i - 1].colour, stops[i].colour, span > 0 ? (t - stops[i - 1].at) / span : 1);
        }
    }
    return stops.back().colour;
}

double Field::Sample(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = x - fx, ty = y - fy;
    const double a = Clamped(ix, iy) + (Clamped(ix + 1, iy) - Clamped(ix, iy)) * tx;
    const double b = Clamped(ix, iy + 1) + (Clamped(ix + 1, iy + 1) - Clamped(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

Field FieldFromCoverage(const Coverage& mask) {
    Field f(mask.width, mask.height);
    for (std::size_t i = 0; i < f.v.size(); ++i) f.v[i] = mask.alpha[i] / 255.0;
    return f;
}

namespace {

// One box pass along rows (horizontal) or columns, by a running sum.
Field BoxPass(const Field& in, int radius, bool horizontal, bool wrap) {
    Field out(in.width, in.height);
    const int n = horizontal ? in.width : in.height;
    const int lines = horizontal ? in.height : in.width;
    const double norm = 1.0 / (2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto get = [&](int i) {
            if (wrap) i = ((i % n) + n) % n;
            else i = std::clamp(i, 0, n - 1);
            return horizontal ? in.at(i, line) : in.at(line, i);
        };
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += get(i);
        for (int i = 0; i < n; ++i) {
            (horizontal ? out.at(i, line) : out.at(line, i)) = sum * norm;
            sum += get(i + radius + 1) - get(i - radius);
        }
    }
    return out;
}

}  // namespace

Field Blur(const Field& f, int radius, int passes, bool wrap) {
    if (radius <= 0) return f;
    Field r = f;
    for (int p = 0; p < passes; ++p) r = BoxPass(BoxPass(r, radius, true, wrap), radius, false, wrap);
    return r;
}

void Canvas::Paint(const Field& alpha, Colour c, int x0, int y0) {
    for (int y = 0; y < alpha.height; ++y)
        for (int x = 0; x < alpha.width; ++x) {
            const double a = Clamp01(alpha.at(x, y));
            if (a <= 0 || !Inside(x + x0, y + y0)) continue;
            Colour& d = at(x + x0, y + y0);
            d = Mix(d, c, a);
        }
}

void Canvas::Add(const Field& amount, Colour c, int x0, int y0) {
    for (int y = 0; y < amount.height; ++y)
        for (int x = 0; x < amount.width; ++x) {
            const double a = amount.at(x, y);
            if (a == 0 || !Inside(x + x0, y + y0)) continue;
            at(x + x0, y + y0) += c * a;
        }
}

}  // namespace assets
