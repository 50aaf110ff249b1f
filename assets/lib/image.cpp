// The working canvas and its helpers.
#include "assets/lib/image.h"

#include "assets/lib/random.h"

namespace assets {

// Composes pictures in floating point: scalar fields serve as masks or light amounts, and Paint
// and Add combine them with one colour on a canvas. Blur smooths a field by repeated box passes,
// and Sample reads it between pixels. Added light is not clamped, so components can pass 1 and
// Downsample averages them as they are. Pixel access does no bounds check, so the drawing
// functions test Inside first and shapes may hang over the edge.
Colour Gradient(const std::vector<ColourStop>& stops, double t) {
    if (stops.empty()) return {};
    if (t <= stops.front().at) return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        // The first stop at or beyond t ends the segment: with stops at 0, 0.5 and 1, t = 0.6
        // stops at i = 2 with weight 0.1 / 0.5 = 0.2. Two stops at one position make a hard step,
        // where t equal to it takes the earlier colour.
        if (t <= stops[i].at) {
            const double span = stops[i].at - stops[i - 1].at;
            return Mix(stops[i - 1].colour, stops[i].colour,
                       span > 0 ? (t - stops[i - 1].at) / span : 1);
        }
    }
    return stops.back().colour;
}

double Field::Sample(double x, double y) const {
    // Floor, unlike a plain cast, rounds negative positions down, so x = -0.25 gives column -1 and
    // tx = 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = x - fx, ty = y - fy;
    // Blends along x on the upper and lower rows, then between them along y. The field needs at
    // least one pixel, since clamping to 0..width - 1 has no meaning for an empty one.
    const double a = Clamped(ix, iy) + (Clamped(ix + 1, iy) - Clamped(ix, iy)) * tx;
    const double b = Clamped(ix, iy + 1) + (Clamped(ix + 1, iy + 1) - Clamped(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

Field FieldFromCoverage(const Coverage& mask) {
    Field f(mask.width, mask.height);
    // Copies by flat index, so alpha must hold width * height values in the same row order as v.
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
            // The second modulo handles negative indices and radii larger than the line: for n =
            // 8, i = -3 gives -3, then 5.
            if (wrap)
                i = ((i % n) + n) % n;
            else
                i = std::clamp(i, 0, n - 1);
            return horizontal ? in.at(i, line) : in.at(line, i);
        };
        double sum = 0;
        // Primes the sum with the whole window of pixel 0, including positions before the line
        // that get() wraps or clamps.
        for (int i = -radius; i <= radius; ++i) sum += get(i);
        for (int i = 0; i < n; ++i) {
            (horizontal ? out.at(i, line) : out.at(line, i)) = sum * norm;
            // Slides the window one step, so the cost per pixel does not grow with the radius.
            // With radius 2 at i = 0, index 3 enters and -2 leaves. The input must stay unmodified
            // for this, hence the separate output field.
            sum += get(i + radius + 1) - get(i - radius);
        }
    }
    return out;
}

}  // namespace

Field Blur(const Field& f, int radius, int passes, bool wrap) {
    if (radius <= 0) return f;
    Field r = f;
    for (int p = 0; p < passes; ++p)
        r = BoxPass(BoxPass(r, radius, true, wrap), radius, false, wrap);
    return r;
}

void Canvas::Paint(const Field& alpha, Colour c, int x0, int y0) {
    for (int y = 0; y < alpha.height; ++y)
        for (int x = 0; x < alpha.width; ++x) {
            // Values outside 0..1 would make Mix overshoot the two colours.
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
            // Negative amounts pass this test and take light away.
            if (a == 0 || !Inside(x + x0, y + y0)) continue;
            at(x + x0, y + y0) += c * a;
        }
}

Canvas Downsample(const Canvas& c, int factor) {
    // Integer division drops leftover columns and rows: width 101 at factor 4 gives 25, and the
    // last source column is ignored.
    Canvas out(c.width / factor, c.height / factor);
    const double norm = 1.0 / (factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Colour sum;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) sum += c.at(x * factor + dx, y * factor + dy);
            out.at(x, y) = sum * norm;
        }
    return out;
}

void AddGlint(Canvas& c, double x, double y, double length, Colour colour) {
    // Both rays reach 0 at this distance, so the square covers them fully. The length must be
    // above 0 because it divides below.
    const int r = static_cast<int>(std::ceil(length));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx,
                      py = static_cast<int>(std::lround(y)) + dy;
            if (!c.Inside(px, py)) continue;
            // Offsets are measured from the exact centre, not the rounded pixel, so a fractional
            // position shifts the brightness between neighbours.
            const double fx = px - x, fy = py - y;
            const double d = std::hypot(fx, fy);
            // Two rays (thin along one axis, fading along the other) and a small core.
            const double ray =
                std::exp(-fy * fy * 2.5) * std::max(0.0, 1 - std::fabs(fx) / length) +
                std::exp(-fx * fx * 2.5) * std::max(0.0, 1 - std::fabs(fy) / length);
            // The added 0.5 keeps the core visible for short glints. Exactly at the centre the
            // rays sum to 2, so the colour is scaled by 0.8 * 2 + 1 = 2.6.
            const double core = std::exp(-d * d / (length * 0.08 + 0.5));
            c.at(px, py) += colour * (0.8 * ray + core);
        }
}

void AddStars(Canvas& c, std::uint32_t seed, int count, double scale) {
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        const double x = random.Uniform(0, c.width), y = random.Uniform(0, c.height);
        // Cubing turns a draw of 0.5 into 0.125; passing 0.35 takes a draw above about 0.705, and
        // passing 0.8 one above about 0.928. All draws for a star come before the bounds test, so
        // a skipped star does not shift the later ones.
        const double b = std::pow(random.Unit(), 3.0);  // most stars faint
        const double warm = random.Uniform(-1, 1);
        const Colour tint{0.85 + 0.15 * warm, 0.9, 1.0 - 0.15 * warm};
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (!c.Inside(ix, iy)) continue;
        c.at(ix, iy) += tint * (0.25 + 0.9 * b);
        if (b > 0.35) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && c.Inside(ix + dx, iy + dy))
                        c.at(ix + dx, iy + dy) += tint * (0.18 * b);
        }
        // Uses the whole-pixel position so that the glint is centred on the pixel just lit.
        if (b > 0.8) AddGlint(c, ix, iy, 4 * scale * b, tint * 0.5);
    }
}

}  // namespace assets
