// Lattice noise for the procedural textures.
#include "assets/lib/noise.h"

#include <cmath>

#include "assets/lib/random.h"

namespace assets {
namespace {

// Computes repeatable noise by hashing the four lattice points around a position and blending
// their contributions with smooth weights. Lattice coordinates are wrapped before hashing, which
// is what makes a texture repeat. The fractal functions hand a single-octave function to Fractal,
// which doubles position and period together and divides by the total amplitude. No state is kept
// between calls.
int Wrap(int i, int period) {
    if (period <= 0) return i;
    // The remainder takes the sign of i, so -1 with period 4 gives -1 and is moved up to 3.
    int m = i % period;
    return m < 0 ? m + period : m;
}

// First and second derivatives are 0 at t = 0 and t = 1, so neighbouring cells join without
// visible creases.
double Fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

double LatticeValue(int x, int y, std::uint32_t seed) {
    // Dividing by 2^32 - 1 scales the 32-bit range to 0..1.
    return Hash3(x, y, 0, seed) * (1.0 / 4294967295.0);
}

// A unit gradient direction chosen by the hash, one of 16 evenly spaced angles.
double LatticeGradient(int x, int y, std::uint32_t seed, double dx, double dy) {
    static const double kDir[16][2] = {
        {1, 0},  {0.92388, 0.38268},   {0.70711, 0.70711},   {0.38268, 0.92388},
        {0, 1},  {-0.38268, 0.92388},  {-0.70711, 0.70711},  {-0.92388, 0.38268},
        {-1, 0}, {-0.92388, -0.38268}, {-0.70711, -0.70711}, {-0.38268, -0.92388},
        {0, -1}, {0.38268, -0.92388},  {0.70711, -0.70711},  {0.92388, -0.38268}};
    // The low four bits keep the index within the 16 directions.
    const double* g = kDir[Hash3(x, y, 0, seed) & 15];
    // The dot product is a ramp that is 0 at its own lattice point, where GradientNoise is
    // therefore 0 too.
    return g[0] * dx + g[1] * dy;
}

}  // namespace

double SmoothStep(double e0, double e1, double x) {
    // The edges must differ. Reversed edges give a falling ramp: e0 = 1, e1 = 0 and x = 0.25 give
    // t = 0.75.
    double t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

double ValueNoise(double x, double y, std::uint32_t seed, NoisePeriod period) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = Fade(x - fx), ty = Fade(y - fy);
    // Both neighbours are wrapped separately: with period 4, cell 3 blends towards point 0. The
    // fractions still come from the unwrapped position.
    const int x0 = Wrap(ix, period.x), x1 = Wrap(ix + 1, period.x);
    const int y0 = Wrap(iy, period.y), y1 = Wrap(iy + 1, period.y);
    return Lerp(Lerp(LatticeValue(x0, y0, seed), LatticeValue(x1, y0, seed), tx),
                Lerp(LatticeValue(x0, y1, seed), LatticeValue(x1, y1, seed), tx), ty);
}

double GradientNoise(double x, double y, std::uint32_t seed, NoisePeriod period) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double dx = x - fx, dy = y - fy;
    const int x0 = Wrap(ix, period.x), x1 = Wrap(ix + 1, period.x);
    const int y0 = Wrap(iy, period.y), y1 = Wrap(iy + 1, period.y);
    const double tx = Fade(dx), ty = Fade(dy);
    const double n00 = LatticeGradient(x0, y0, seed, dx, dy);
    // Each corner needs the offset from itself, hence dx - 1 for the right-hand points.
    const double n10 = LatticeGradient(x1, y0, seed, dx - 1, dy);
    const double n01 = LatticeGradient(x0, y1, seed, dx, dy - 1);
    const double n11 = LatticeGradient(x1, y1, seed, dx - 1, dy - 1);
    // sqrt(2) brings the 2-D range close to -1..1.
    return 1.41421356 * Lerp(Lerp(n00, n10, tx), Lerp(n01, n11, tx), ty);
}

namespace {

template <typename Octave>
double Fractal(double x, double y, int octaves, double gain, NoisePeriod period, Octave octave) {
    // Needs at least one octave, otherwise the result is 0 / 0. Three octaves with gain 0.5 divide
    // by 1 + 0.5 + 0.25 = 1.75.
    double sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * octave(x, y, i, period);
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        // Doubling the period with the position keeps the repeat distance in the caller's
        // coordinates the same for the finer octaves. A period of 0 stays 0, meaning no wrap.
        period.x *= 2;
        period.y *= 2;
    }
    return sum / norm;
}

}  // namespace

double FractalValue(double x, double y, int octaves, double gain, std::uint32_t seed,
                    NoisePeriod period) {
    return Fractal(x, y, octaves, gain, period, [seed](double px, double py, int i, NoisePeriod p) {
        // A different seed per octave keeps the octaves from repeating the same lattice pattern at
        // smaller scales.
        return ValueNoise(px, py, seed + 101u * i, p);
    });
}

double FractalGradient(double x, double y, int octaves, double gain, std::uint32_t seed,
                       NoisePeriod period) {
    return Fractal(x, y, octaves, gain, period, [seed](double px, double py, int i, NoisePeriod p) {
        return GradientNoise(px, py, seed + 101u * i, p);
    });
}

double Turbulence(double x, double y, int octaves, double gain, std::uint32_t seed,
                  NoisePeriod period) {
    return Fractal(x, y, octaves, gain, period, [seed](double px, double py, int i, NoisePeriod p) {
        // Taking the absolute value before summing folds the noise at its zero crossings, which
        // leaves creases there.
        return std::fabs(GradientNoise(px, py, seed + 101u * i, p));
    });
}

}  // namespace assets
