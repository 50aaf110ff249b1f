// A true-colour working canvas for the pictures, and the small operations the generators
// share: blur, compositing a mask in a colour, and lookups at fractional positions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/lib/text.h"

namespace assets {

// A colour with components 0..1 (values above 1 are allowed while composing).
struct Colour {
    double r = 0, g = 0, b = 0;
    Colour operator+(const Colour& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Colour operator-(const Colour& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Colour operator*(double k) const { return {r * k, g * k, b * k}; }
    Colour operator*(const Colour& o) const { return {r * o.r, g * o.g, b * o.b}; }
    Colour& operator+=(const Colour& o) {
        r += o.r;
        g += o.g;
        b += o.b;
        return *this;
    }
};
inline Colour Mix(const Colour& a, const Colour& b, double t) {
    return a + (b - a) * t;
}
// A colour from 8-bit components.
inline Colour Rgb8(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}
inline double Clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// A gradient through colour stops at positions 0..1 (positions ascending).
struct ColourStop {
    double at;
    Colour colour;
};
Colour Gradient(const std::vector<ColourStop>& stops, double t);

// A width x height field of one double per pixel (heights, masks, intensities).
struct Field {
    int width = 0, height = 0;
    std::vector<double> v;
    Field() = default;
    Field(int w, int h, double fill = 0)
        : width(w), height(h), v(static_cast<std::size_t>(w) * h, fill) {}
    double& at(int x, int y) { return v[static_cast<std::size_t>(y) * width + x]; }
    double at(int x, int y) const { return v[static_cast<std::size_t>(y) * width + x]; }
    // Clamped to the edge.
    double Clamped(int x, int y) const {
        return at(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
    }
    // Wrapped around both edges (for tiles).
    double Wrapped(int x, int y) const {
        return at(((x % width) + width) % width, ((y % height) + height) % height);
    }
    // Bilinear, clamped to the edge.
    double Sample(double x, double y) const;
};

// A mask (0..255) as a field 0..1.
Field FieldFromCoverage(const Coverage& mask);

// Box blur of the given radius, repeated `passes` times (three passes are close to a Gaussian).
// `wrap` makes the field a tile.
Field Blur(const Field& f, int radius, int passes = 3, bool wrap = false);

// A true-colour picture.
struct Canvas {
    int width = 0, height = 0;
    std::vector<Colour> px;
    Canvas() = default;
    Canvas(int w, int h, Colour fill = {})
        : width(w), height(h), px(static_cast<std::size_t>(w) * h, fill) {}
    Colour& at(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }
    const Colour& at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Paints colour c over the canvas with the field's values (0..1) as opacity, the field's
    // top-left at (x0, y0).
    void Paint(const Field& alpha, Colour c, int x0 = 0, int y0 = 0);
    // Adds c times the field's values (light, glows).
    void Add(const Field& amount, Colour c, int x0 = 0, int y0 = 0);
};

// The canvas shrunk by a whole factor, each pixel the mean of its factor x factor block
// (pictures are drawn larger and shrunk for clean edges).
Canvas Downsample(const Canvas& c, int factor);

// Scatters `count` stars over the canvas: mostly faint points, a few bright ones with a soft
// halo and, the brightest, a four-pointed glint. Positions come from the seed.
void AddStars(Canvas& c, std::uint32_t seed, int count, double scale = 1);

// A four-pointed glint of light centred at (x, y): two thin rays of the given length.
void AddGlint(Canvas& c, double x, double y, double length, Colour colour);

}  // namespace assets
